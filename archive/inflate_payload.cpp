#include "archive/inflate_payload.h"

#include <zlib.h>

#include <cstring>

#include "archive/entry_stream_parser.h"
#include "archive/payload_reader.h"
#include "platform/heap.h"

namespace krv {
namespace {

constexpr unsigned kInputSize = 512;
constexpr unsigned kOutputSize = 64 * 512;

voidpf ZAlloc(voidpf, uInt items, uInt size) {
  return HeapAllocZeroed(static_cast<std::size_t>(items) * size);
}
void ZFree(voidpf, voidpf block) { HeapFree(block); }

class InflateStream {
 public:
  InflateStream() {
    zs_.zalloc = ZAlloc;
    zs_.zfree = ZFree;
    zs_.opaque = Z_NULL;
    ok_ = inflateInit(&zs_) == Z_OK;
  }
  ~InflateStream() {
    if (ok_) inflateEnd(&zs_);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  bool ok() const { return ok_; }
  z_stream& get() { return zs_; }

 private:
  z_stream zs_{};
  bool ok_ = false;
};

// The payload has ended and inflate wants more room than the output buffer
// has: drain the rest through a heap area of twice, four times, ... the
// buffer, up to kMaxDrainArea. Returns the last inflate code.
int DrainThroughArea(ExtractionState& state, z_stream& zs) {
  HeapBlock area;
  std::size_t size = kOutputSize;
  int rc = Z_BUF_ERROR;
  while (rc == Z_BUF_ERROR && zs.avail_out == 0 && size < kMaxDrainArea &&
         state.error == kResultOk) {
    size *= 2;
    void* grown = HeapResize(area.get(), size);
    if (!grown) return Z_MEM_ERROR;
    area.release();
    area.reset(grown);
    zs.next_out = static_cast<Bytef*>(grown);
    zs.avail_out = static_cast<uInt>(size);
    rc = inflate(&zs, Z_FINISH);
    ConsumeEntryBytes(state, static_cast<std::uint8_t*>(grown), size - zs.avail_out);
  }
  return rc;
}

}  // namespace

void InflatePayload(ExtractionState& state) {
  InflateStream stream;
  if (!stream.ok()) {
    FailExtraction(state, kResultOutOfMemory, state.archivePath->c_str());
    return;
  }
  z_stream& zs = stream.get();
  std::uint8_t in[kInputSize];
  std::uint8_t out[kOutputSize];
  std::size_t pending = 0;  // output not yet handed on (always below 512)
  bool ended = false;       // the reader has reported the end
  int rc = Z_OK;
  while (state.error == kResultOk) {
    int flush = Z_NO_FLUSH;
    if (ended) {
      flush = Z_FINISH;
    } else if (zs.avail_in == 0) {
      zs.avail_in = static_cast<uInt>(ReadPayloadRun(state, in, kInputSize, ended));
      zs.next_in = in;
    }
    zs.next_out = out + pending;
    zs.avail_out = static_cast<uInt>(kOutputSize - pending);
    rc = inflate(&zs, flush);
    const std::size_t have = kOutputSize - zs.avail_out;

    if (rc == Z_OK && !ended) {
      // Whole 512-byte groups only, as a 512-byte buffer would hand them on.
      const std::size_t whole = have - have % 512;
      ConsumeEntryBytes(state, out, whole);
      pending = have - whole;
      std::memmove(out, out + whole, pending);
      continue;
    }
    // Damaged data: what this call and the calls before it left in the
    // buffer is dropped.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
    // At the end of the stream and after the payload has ended the timing no
    // longer matters: no further sector is read.
    ConsumeEntryBytes(state, out, have);
    pending = 0;
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR && flush == Z_NO_FLUSH) continue;  // nothing came in
    if (rc == Z_BUF_ERROR && zs.avail_out == 0) rc = DrainThroughArea(state, zs);
    break;
  }
  if (state.error != kResultOk || rc == Z_STREAM_END) return;
  // An empty payload holds no stream at all: an archive without entries.
  if (ended && zs.total_in == 0) return;
  // Damaged data, a stream cut short, or more output than the area holds.
  FailExtraction(state, rc == Z_MEM_ERROR ? kResultOutOfMemory : kResultBadParams,
                 CurrentEntryPath(state));
}

}  // namespace krv
