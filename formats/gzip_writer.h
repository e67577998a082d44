// Bytes on their way into a file, compressed with gzip when asked.
#pragma once
#include <cstddef>
#include <memory>

namespace platform {
class SafeWriter;
}

namespace formats {

class GzipWriter {
 public:
  // Writes through `out`, which has begun; plain bytes unless `compress`.
  GzipWriter(platform::SafeWriter& out, bool compress);
  ~GzipWriter();
  GzipWriter(const GzipWriter&) = delete;
  GzipWriter& operator=(const GzipWriter&) = delete;

  // Platform result codes.
  int Write(const void* data, size_t n);
  // The end of the compressed stream; the caller commits the file.
  int Finish();

 private:
  int Deflate(int flush);
  platform::SafeWriter& out_;
  struct Stream;
  std::unique_ptr<Stream> z_;
};

}  // namespace formats
