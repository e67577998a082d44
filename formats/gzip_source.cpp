/*
 * Puts a gzip unpacker between a raw byte source and its reader, passing other data through
 * unchanged. The constructor and Rewind both go through Start, which buffers the first bytes and
 * chooses the mode by them. Read then hands out that buffer and goes on to the source, or runs
 * inflate over what Fill loads. A failure to unpack sticks until Rewind; a failure of the source
 * seen by then blocks Rewind too.
 */
#include "formats/gzip_source.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace formats {

struct GzipSource::Stream {
  z_stream z{};
  // Set once inflateInit2 has succeeded, so the destructor ends only a stream that was set up.
  bool open = false;
  ~Stream() {
    if (open) inflateEnd(&z);
  }
};

bool LooksGzipped(const unsigned char* head, size_t n) {
  return n >= 4 && head[0] == 0x1F && head[1] == 0x8B && head[2] == 8 && (head[3] & 0xE0) == 0;
}

GzipSource::GzipSource(ByteSource& raw) : raw_(raw), in_(1 << 16) { Start(); }

bool GzipSource::Rewind() {
  if (rawFailed_ || !raw_.Rewind()) return false;
  inPos_ = inLen_ = 0;
  rawEnded_ = compressed_ = streamEnded_ = failed_ = false;
  z_.reset();
  Start();
  return !failed_;
}

void GzipSource::Start() {
  // The head decides; a short file is passed on as it is.
  while (inLen_ < 4 && !rawEnded_) {
    size_t got = 0;
    if (!raw_.Read(in_.data() + inLen_, in_.size() - inLen_, got)) {
      failed_ = rawFailed_ = true;
      return;
    }
    if (got == 0) rawEnded_ = true;
    inLen_ += got;
  }
  compressed_ = LooksGzipped(reinterpret_cast<const unsigned char*>(in_.data()), inLen_);
  if (!compressed_) return;
  z_ = std::make_unique<Stream>();
  // 16 + window bits: gzip wrapping only.
  if (inflateInit2(&z_->z, 16 + MAX_WBITS) != Z_OK) {
    failed_ = true;
    return;
  }
  z_->open = true;
}

GzipSource::~GzipSource() = default;

// More compressed input; false at its end or on a failure.
bool GzipSource::Fill() {
  if (inPos_ < inLen_) return true;
  if (rawEnded_) return false;
  size_t got = 0;
  if (!raw_.Read(in_.data(), in_.size(), got)) {
    failed_ = rawFailed_ = true;
    return false;
  }
  inPos_ = 0;
  inLen_ = got;
  if (got == 0) rawEnded_ = true;
  return got != 0;
}

bool GzipSource::Read(char* buffer, size_t n, size_t& got) {
  got = 0;
  if (failed_) return false;
  if (!compressed_) {
    // Bytes that Start took for its test go out first; later reads go straight into the caller's
    // buffer.
    if (inPos_ < inLen_) {
      got = std::min(n, inLen_ - inPos_);
      std::memcpy(buffer, in_.data() + inPos_, got);
      inPos_ += got;
      return true;
    }
    if (rawEnded_) return true;
    if (raw_.Read(buffer, n, got)) return true;
    rawFailed_ = true;
    return false;
  }
  z_stream& z = z_->z;
  // No bytes with a true result means the end, so a round that only eats a header goes round
  // again.
  while (got == 0) {
    if (streamEnded_) {
      // Members may follow one another (gzip -c a b > c); anything else after the
      // end is not compressed data.
      if (!Fill()) return true;
      // Fewer than four bytes may be a header split at the buffer's edge, so inflate judges those.
      if (!LooksGzipped(reinterpret_cast<const unsigned char*>(in_.data() + inPos_), inLen_ - inPos_) &&
          inLen_ - inPos_ >= 4) {
        failed_ = true;
        return false;
      }
      if (inflateReset(&z) != Z_OK) {
        failed_ = true;
        return false;
      }
      streamEnded_ = false;
    }
    if (!Fill()) {
      // The input ended inside a member: a cut file.
      failed_ = true;
      return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(in_.data() + inPos_);
    z.avail_in = uInt(inLen_ - inPos_);
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = uInt(std::min<size_t>(n, 1u << 30));
    const int r = inflate(&z, Z_NO_FLUSH);
    // With 100 bytes loaded and 30 left over, the next round starts at 70.
    inPos_ = inLen_ - z.avail_in;
    got = size_t(reinterpret_cast<char*>(z.next_out) - buffer);
    if (r == Z_STREAM_END) {
      streamEnded_ = true;
    } else if (r != Z_OK && !(r == Z_BUF_ERROR && got > 0)) {
      failed_ = true;
      return false;
    }
  }
  return true;
}

}  // namespace formats
