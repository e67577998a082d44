// Bytes of a pattern file as it was before gzip compressed it; other files
// pass through unchanged.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "formats/readers.h"

namespace formats {

class GzipSource : public ByteSource {
 public:
  explicit GzipSource(ByteSource& raw);
  ~GzipSource() override;
  bool Read(char* buffer, size_t n, size_t& got) override;
  bool Rewind() override;
  uint64_t Size() const override { return raw_.Size(); }
  uint64_t Position() const override { return raw_.Position(); }
  bool Compressed() const { return compressed_; }
  // The file itself could not be read (not its compressed data).
  bool RawFailed() const { return rawFailed_; }
  // The file was read but what looked compressed did not unpack.
  bool DataFailed() const { return failed_ && !rawFailed_; }

 private:
  void Start();
  bool Fill();

  ByteSource& raw_;
  std::vector<char> in_;
  size_t inPos_ = 0, inLen_ = 0;
  bool rawEnded_ = false;
  bool compressed_ = false;
  bool streamEnded_ = false;
  bool failed_ = false;
  bool rawFailed_ = false;
  struct Stream;
  std::unique_ptr<Stream> z_;
};

// Whether bytes begin as a gzip member with deflate data does (magic 1F 8B,
// method 8, no reserved flag set).
bool LooksGzipped(const unsigned char* head, size_t n);

}  // namespace formats
