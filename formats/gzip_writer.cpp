/*
 * Passes bytes to a file writer, through deflate when compression was asked for. Write feeds its
 * input to Deflate, which sends on whatever output comes; Finish must follow the last Write, since
 * zlib holds back data and the trailer until then. Without compression there is no Stream and
 * Write goes straight through.
 */
#include "formats/gzip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "platform/files.h"

namespace formats {

struct GzipWriter::Stream {
  z_stream z{};
  std::vector<unsigned char> out = std::vector<unsigned char>(1 << 16);
  bool open = false;
  ~Stream() {
    if (open) deflateEnd(&z);
  }
};

GzipWriter::GzipWriter(platform::SafeWriter& out, bool compress) : out_(out) {
  if (!compress) return;
  // A failed setup is not told here: Write and Finish return kFileWriteFault while open is false.
  z_ = std::make_unique<Stream>();
  // 16 more window bits: a gzip header and trailer around the deflate data.
  z_->open = deflateInit2(&z_->z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

GzipWriter::~GzipWriter() = default;

int GzipWriter::Deflate(int flush) {
  z_stream& z = z_->z;
  for (;;) {
    z.next_out = z_->out.data();
    z.avail_out = unsigned(z_->out.size());
    const int r = deflate(&z, flush);
    if (r == Z_STREAM_ERROR) return platform::kFileWriteFault;
    const size_t made = z_->out.size() - z.avail_out;
    if (made > 0) {
      const int code = out_.Write(z_->out.data(), made);
      if (code != platform::kFileOk) return code;
    }
    // A full buffer may hide more output, so deflate runs again; space left over means the input
    // is used up.
    if (flush == Z_FINISH ? r == Z_STREAM_END : z.avail_out != 0) return platform::kFileOk;
  }
}

int GzipWriter::Write(const void* data, size_t n) {
  if (!z_) return out_.Write(data, n);
  if (!z_->open) return platform::kFileWriteFault;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  while (n > 0) {
    // avail_in is 32 bits wide, so 3 GiB go in three pieces.
    const unsigned piece = unsigned(std::min<size_t>(n, 1u << 30));
    z_->z.next_in = const_cast<unsigned char*>(bytes);
    z_->z.avail_in = piece;
    const int code = Deflate(Z_NO_FLUSH);
    if (code != platform::kFileOk) return code;
    bytes += piece;
    n -= piece;
  }
  return platform::kFileOk;
}

int GzipWriter::Finish() {
  if (!z_) return platform::kFileOk;
  if (!z_->open) return platform::kFileWriteFault;
  z_->z.next_in = nullptr;
  z_->z.avail_in = 0;
  return Deflate(Z_FINISH);
}

}  // namespace formats
