// The inflate loop: payload bytes from the sector reader through zlib into
// the entry parser.
#pragma once
#include "archive/extraction_state.h"

namespace krv {

// The parser gets the same bytes at the same moments as with 512-byte
// buffers: output goes on in whole 512-byte groups before the reader is
// asked for more input, and input is taken in spans that end before every
// sector with a Progress event. The payload's last sector runs through a
// 512-byte window; once the payload has ended, what is left drains through a
// heap area that doubles up to 8 MiB.
// Failures are stored in the state's error: kResultOutOfMemory when zlib or
// the area cannot get memory, kResultBadParams for a damaged or truncated
// stream.
void InflatePayload(ExtractionState& state);

// Largest output area of the final drain.
constexpr unsigned kMaxDrainArea = 8u << 20;

}  // namespace krv
