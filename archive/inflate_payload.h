// The inflate loop: payload bytes from the sector reader through zlib into
// the entry parser.
#pragma once
#include "archive/extraction_state.h"

namespace krv {

// Output bytes go to the parser in whole 512-byte groups before the reader
// is asked for more input, and input is taken 512 bytes at a time, so events
// come in the same order as with 512-byte buffers. Once the payload has
// ended, what is left drains through a heap area that doubles up to 8 MiB.
// Failures are stored in the state's error: kResultOutOfMemory when zlib or
// the area cannot get memory, kResultBadParams for a damaged or truncated
// stream.
void InflatePayload(ExtractionState& state);

// Largest output area of the final drain.
constexpr unsigned kMaxDrainArea = 8u << 20;

}  // namespace krv
