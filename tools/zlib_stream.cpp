#include "tools/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>

namespace krv {
namespace {

// zlib counts in 32-bit uInt; larger buffers are fed in slices.
constexpr std::size_t kSlice = 1u << 20;

// Hands zlib the next slice of in once it has used up the previous one.
void FeedSlice(z_stream& zs, const Bytes& in, std::size_t& fed) {
  if (zs.avail_in != 0 || fed == in.size()) return;
  const std::size_t n = std::min(kSlice, in.size() - fed);
  zs.next_in = const_cast<Bytef*>(in.data() + fed);
  zs.avail_in = static_cast<uInt>(n);
  fed += n;
}

}  // namespace

bool DeflateBytes(const Bytes& in, int level, Bytes& out) {
  out.clear();
  if (level < 0 || level > 9) return false;
  z_stream zs{};
  if (deflateInit(&zs, level) != Z_OK) return false;
  std::size_t fed = 0;
  std::uint8_t chunk[16384];
  int rc = Z_OK;
  do {
    FeedSlice(zs, in, fed);
    const int flush = (fed == in.size()) ? Z_FINISH : Z_NO_FLUSH;
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    rc = deflate(&zs, flush);
    if (rc == Z_STREAM_ERROR) break;
    out.insert(out.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
  } while (rc != Z_STREAM_END);
  deflateEnd(&zs);
  return rc == Z_STREAM_END;
}

bool InflateBytes(const Bytes& in, Bytes& out) {
  out.clear();
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  std::size_t fed = 0;
  std::uint8_t chunk[16384];
  int rc = Z_OK;
  do {
    FeedSlice(zs, in, fed);
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
    // A truncated stream stops making progress: an error, not an end.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && fed == in.size()) break;
  } while (rc == Z_OK || rc == Z_BUF_ERROR);
  const bool whole = rc == Z_STREAM_END && zs.avail_in == 0 && fed == in.size();
  inflateEnd(&zs);
  return whole;
}

}  // namespace krv
