#include "archive/inflate_payload.h"

#include <cstring>

#include "archive/entry_stream_parser.h"
#include "archive/extraction_events.h"
#include "archive/inflate_stream.h"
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

// The payload has ended and inflate wants more room than the 512-byte
// window has: drain the rest through a heap area of twice, four times, ...
// the window, up to kMaxDrainArea; everything produced there is handed on.
// Returns the last inflate code.
int DrainThroughArea(ExtractionState& state, InflateStream& zs) {
  HeapBlock area;
  std::size_t size = kWindow;
  int rc = Z_BUF_ERROR;
  while (rc == Z_BUF_ERROR && zs.availOut == 0 && size < kMaxDrainArea &&
         state.error == kResultOk) {
    size *= 2;
    void* grown = HeapResize(area.get(), size);
    if (!grown) return Z_MEM_ERROR;
    area.release();
    area.reset(grown);
    zs.nextOut = static_cast<std::uint8_t*>(grown);
    zs.availOut = size;
    rc = zs.Run(true);
    ConsumeEntryBytes(state, static_cast<std::uint8_t*>(grown), size - zs.availOut);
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
int InflateBulk(ExtractionState& state, InflateStream& zs, std::uint8_t* in, std::uint8_t* out,
                std::size_t& pending) {
  while (state.error == kResultOk) {
    if (zs.availIn == 0) {
      const std::size_t span = BulkSpan(state);
      if (span == 0) return Z_OK;
      bool ended = false;
      zs.availIn = ReadPayloadRun(state, in, span, ended);
      zs.nextIn = in;
      if (ended) return Z_OK;  // stopped: the byte loop winds down
    }
    zs.nextOut = out + pending;
    zs.availOut = kBulkOutput - pending;
    const int rc = zs.Run(false);
    const std::size_t have = kBulkOutput - zs.availOut;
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
int InflateTail(ExtractionState& state, InflateStream& zs, std::uint8_t* in, std::uint8_t* out,
                std::size_t pending, bool& ended) {
  int rc = Z_OK;
  while (state.error == kResultOk) {
    const bool finish = ended;
    if (!finish && zs.availIn == 0) {
      zs.availIn = ReadPayloadRun(state, in, kWindow, ended);
      zs.nextIn = in;
    }
    zs.nextOut = out + pending;
    zs.availOut = kWindow - pending;
    rc = zs.Run(finish);
    const std::size_t have = kWindow - zs.availOut;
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
    if (!finish) continue;  // nothing came in: finish
    if (zs.availOut == 0) rc = DrainThroughArea(state, zs);
    break;
  }
  return rc;
}

}  // namespace

void InflatePayload(ExtractionState& state) {
  InflateStream zs(state.inflateEngine);
  if (!zs.ok()) {
    FailExtraction(state, kResultOutOfMemory, state.archivePath->c_str());
    return;
  }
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
  // (zlib leaves total_in unset when it runs out of memory for its window,
  // so that failure must not pass for an empty payload.)
  if (ended && !zs.tookInput() && rc != Z_MEM_ERROR) return;
  // Damaged data, a stream cut short, or more output than the area holds.
  FailExtraction(state, rc == Z_MEM_ERROR ? kResultOutOfMemory : kResultBadParams,
                 CurrentEntryPath(state));
}

}  // namespace krv
