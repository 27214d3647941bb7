// The sector reader: payload bytes from the archive's 512-byte encrypted
// sectors, taken from the state's prefetcher or, without one, read and
// deciphered one sector at a time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/extraction_state.h"

namespace krv {

// Payload bytes delivered once sectorIndex sectors have been read and
// sectorPos bytes of the last one handed out; 64-bit, so payloads of 4 GiB
// and more are counted right.
constexpr std::uint64_t PayloadPosition(std::uint32_t sectorIndex, std::uint32_t sectorPos) {
  return (static_cast<std::uint64_t>(sectorIndex) - 1) * 512 + sectorPos;
}
// The `done` of the Progress event raised before reading sector sectorIndex.
constexpr std::uint64_t ProgressDone(std::uint32_t sectorIndex) {
  return static_cast<std::uint64_t>(sectorIndex) * 512;
}

// The next payload byte (0-255), or -1 when there is nothing more to deliver
// (end of payload, or the extraction stopped). A sector is read when the
// current one is used up, before the end test; a Progress event goes before
// sectors 0, 10, 20, ...
int ReadPayloadByte(ExtractionState& state);
// Up to `size` bytes into out: the same bytes, events and reads as that many
// calls of ReadPayloadByte, stopping at its first -1, which sets `ended`.
std::size_t ReadPayloadRun(ExtractionState& state, std::uint8_t* out, std::size_t size,
                           bool& ended);

}  // namespace krv
