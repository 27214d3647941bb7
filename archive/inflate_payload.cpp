#include "archive/inflate_payload.h"

#include <zlib.h>

#include <cstring>

#include "archive/entry_stream_parser.h"
#include "archive/extraction_events.h"
#include "archive/payload_reader.h"
#include "crypto/sector_cipher.h"
#include "platform/heap.h"

namespace krv {
namespace {

// The bulk phase reads up to ten sectors at a time (Progress events fall
// before every tenth sector) into inflate and drains it into a large area.
constexpr std::size_t kSpanSectors = 10;
constexpr std::size_t kBulkInput = kSpanSectors * kSectorSize;
constexpr std::size_t kBulkOutput = 256 * 1024;
constexpr std::size_t kWindow = 512;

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

// The payload has ended and inflate wants more room than the 512-byte
// window has: drain the rest through a heap area of twice, four times, ...
// the window, up to kMaxDrainArea; everything produced there is handed on.
// Returns the last inflate code.
int DrainThroughArea(ExtractionState& state, z_stream& zs) {
  HeapBlock area;
  std::size_t size = kWindow;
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

// Bytes the bulk phase may read now: up to the next sector that raises a
// Progress event (that one may only start a span), and never into the
// sector where the payload ends, which goes through the exact 512-byte loop.
std::size_t BulkSpan(const ExtractionState& state) {
  const std::uint64_t at =
      state.sectorIndex == 0 ? 0 : PayloadPosition(state.sectorIndex, state.sectorPos);
  const std::uint64_t tail = static_cast<std::uint64_t>(state.payloadLength) / kSectorSize * kSectorSize;
  std::uint64_t end = (at / kBulkInput + 1) * kBulkInput;
  if (end > tail) end = tail;
  return end > at ? static_cast<std::size_t>(end - at) : 0;
}

// Everything but the payload's last sector: the parser gets the same bytes
// at the same moments as with a 512-byte window, since output is handed on
// in whole 512-byte groups and a span ends where a Progress event may come.
// Returns the last inflate code; Z_OK when the tail is due.
int InflateBulk(ExtractionState& state, z_stream& zs, std::uint8_t* in, std::uint8_t* out,
                std::size_t& pending) {
  while (state.error == kResultOk) {
    if (zs.avail_in == 0) {
      const std::size_t span = BulkSpan(state);
      if (span == 0) return Z_OK;
      bool ended = false;
      zs.avail_in = static_cast<uInt>(ReadPayloadRun(state, in, span, ended));
      zs.next_in = in;
      if (ended) return Z_OK;  // stopped: the byte loop winds down
    }
    zs.next_out = out + pending;
    zs.avail_out = static_cast<uInt>(kBulkOutput - pending);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t have = kBulkOutput - zs.avail_out;
    if (rc == Z_STREAM_END) {
      ConsumeEntryBytes(state, out, have);
      pending = 0;
      return rc;
    }
    if (rc != Z_OK) {
      // Damaged data: the 512-byte window that the failing call wrote last
      // is dropped, a window it filled up to the damage included.
      if (have > 0) ConsumeEntryBytes(state, out, (have - 1) / kWindow * kWindow);
      return rc;
    }
    const std::size_t whole = have - have % kWindow;
    ConsumeEntryBytes(state, out, whole);
    pending = have - whole;
    std::memmove(out, out + whole, pending);
  }
  return Z_OK;
}

// The payload's last sector (and after a stop, the wind-down) through the
// 512-byte window, exactly as a byte-at-a-time loop runs it: this is where
// the end of input, Z_FINISH and the drain area meet.
int InflateTail(ExtractionState& state, z_stream& zs, std::uint8_t* in, std::uint8_t* out,
                std::size_t pending, bool& ended) {
  int rc = Z_OK;
  while (state.error == kResultOk) {
    int flush = Z_NO_FLUSH;
    if (ended) {
      flush = Z_FINISH;
    } else if (zs.avail_in == 0) {
      zs.avail_in = static_cast<uInt>(ReadPayloadRun(state, in, kWindow, ended));
      zs.next_in = in;
    }
    zs.next_out = out + pending;
    zs.avail_out = static_cast<uInt>(kWindow - pending);
    rc = inflate(&zs, flush);
    const std::size_t have = kWindow - zs.avail_out;
    if (rc == Z_OK) {
      pending = have == kWindow ? 0 : have;
      if (have == kWindow) ConsumeEntryBytes(state, out, kWindow);
      continue;
    }
    // Damaged data: what the window holds is dropped.
    if (rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
    ConsumeEntryBytes(state, out, have);
    pending = 0;
    if (rc == Z_STREAM_END) break;
    if (flush == Z_NO_FLUSH) continue;  // nothing came in: finish
    if (zs.avail_out == 0) rc = DrainThroughArea(state, zs);
    break;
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
  std::uint8_t in[kBulkInput];
  HeapBlock outBlock(HeapAllocZeroed(kBulkOutput));
  if (!outBlock.get()) {
    FailExtraction(state, kResultOutOfMemory, state.archivePath->c_str());
    return;
  }
  std::uint8_t* out = static_cast<std::uint8_t*>(outBlock.get());
  std::size_t pending = 0;  // output not yet handed on (always below 512)
  bool ended = false;       // the reader has reported the end
  int rc = InflateBulk(state, zs, in, out, pending);
  if (rc == Z_OK) rc = InflateTail(state, zs, in, out, pending, ended);
  // Both hold plaintext of the archive.
  SecureWipe(in, sizeof in);
  SecureWipe(out, kBulkOutput);
  if (state.error != kResultOk || rc == Z_STREAM_END) return;
  // An empty payload holds no stream at all: an archive without entries.
  // (inflate leaves total_in unset when it runs out of memory for its
  // window, so that failure must not pass for an empty payload.)
  if (ended && zs.total_in == 0 && rc != Z_MEM_ERROR) return;
  // Damaged data, a stream cut short, or more output than the area holds.
  FailExtraction(state, rc == Z_MEM_ERROR ? kResultOutOfMemory : kResultBadParams,
                 CurrentEntryPath(state));
}

}  // namespace krv
