/*
 * Hands out payload bytes sector by sector. RefillSector raises a Progress event every tenth
 * sector, then takes the plaintext from the prefetcher or reads and deciphers the sector itself.
 * ReadPayloadRun copies from the current sector up to the payload length, the caller's size or the
 * sector's end, whichever comes first.
 */
#include "archive/payload_reader.h"

#include <cstring>

#include "archive/extraction_events.h"
#include "archive/sector_prefetcher.h"
#include "crypto/sector_cipher.h"

namespace krv {
namespace {

// Reads and deciphers the next sector; false when the callback stopped the
// extraction at the Progress event before it.
bool RefillSector(ExtractionState& state) {
  // The test runs before the increment, so events go before sectors 0, 10, 20; done is the byte
  // count of the sectors already read.
  if (state.sectorIndex % 10 == 0) {
    ExtractEvent event;
    event.kind = ExtractEventKind::Progress;
    event.done = ProgressDone(state.sectorIndex);
    event.total = state.payloadLength;
    if (RaiseEvent(state, event) != kResultOk) return false;
  }
  std::uint8_t* prefetched = state.prefetcher ? state.prefetcher->Next() : nullptr;
  if (prefetched) {
    state.plain = prefetched;
  } else {
    // A short read at the end of the file leaves the rest zero.
    std::memset(state.cipher, 0, kSectorSize);
    FileRead(state.archive, state.cipher, kSectorSize);
    DecryptSector(state.trailer->salt(), state.archiveKey, state.sectorIndex, state.cipher, state.plain);
  }
  ++state.sectorIndex;
  state.sectorPos = 0;
  return true;
}

}  // namespace

std::size_t ReadPayloadRun(ExtractionState& state, std::uint8_t* out, std::size_t size,
                           bool& ended) {
  ended = false;
  std::size_t n = 0;
  while (n < size) {
    if (state.error != kResultOk) {
      ended = true;
      break;
    }
    // A sectorIndex of 0 means no sector has been read yet, and PayloadPosition needs at least one
    // because it counts from sectorIndex - 1.
    if (state.sectorPos == kSectorSize || state.sectorIndex == 0) {
      if (!RefillSector(state)) {
        ended = true;
        break;
      }
    }
    const std::uint64_t at = PayloadPosition(state.sectorIndex, state.sectorPos);
    const std::uint64_t length = static_cast<std::uint64_t>(state.payloadLength);
    if (at >= length) {
      ended = true;
      break;
    }
    std::uint64_t take = kSectorSize - state.sectorPos;
    if (take > size - n) take = size - n;
    // With a payload length of 1000, sector 0 gives 512 bytes and sector 1 gives 488; the next
    // pass reads no sector and ends at position 1000.
    if (take > length - at) take = length - at;
    std::memcpy(out + n, state.plain + state.sectorPos, static_cast<std::size_t>(take));
    state.sectorPos += static_cast<std::uint32_t>(take);
    n += static_cast<std::size_t>(take);
  }
  return n;
}

int ReadPayloadByte(ExtractionState& state) {
  std::uint8_t b = 0;
  bool ended = false;
  return ReadPayloadRun(state, &b, 1, ended) == 1 ? b : -1;
}

}  // namespace krv
