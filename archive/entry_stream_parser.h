// The decompressed entry stream: for each entry an 8-byte little-endian size
// (-1 directory, 0 empty file, n file of n bytes), a NUL-terminated path and
// the data; parsed into directories and files below the output directory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/extraction_state.h"

namespace krv {

// An entry whose Creating or ChooseOutput event the callback answers with
// skipEntry is passed over: nothing is made for it, and a file's data is
// read and dropped (a skipped file cut short is still damage).
// An unsafe path raises Creating with `refused` before its failure is held
// back. One byte of the stream, in order. Ignored once the state's error is set,
// or once a failure that damage can produce is held back (over-long or
// unsafe path, a name in the run's own list that the callback refused as
// existing, an output file that cannot be opened): that one raises no event
// until FinishEntryStream.
void ConsumeEntryByte(ExtractionState& state, std::uint8_t b);
// A run of bytes; the same outcome as handing them over one by one, with one
// buffered write per run of file data.
void ConsumeEntryBytes(ExtractionState& state, const std::uint8_t* data, std::size_t size);
// The stream has ended cleanly (inflate checked it to its end): a held-back
// failure becomes the result, with its Error event unless the callback
// reported the refusal itself; otherwise an entry cut short inside its
// header or its data (a size below -1 excepted: such a file ends with the
// stream) makes the payload damaged. Does nothing once the error is set:
// damage found by inflate replaces a held-back failure, and so does a stop
// by the callback during the check (the cause is then unknown).
void FinishEntryStream(ExtractionState& state);
// The path that an error outside the parser names: the file being written,
// or the archive when no entry is open.
const char* CurrentEntryPath(const ExtractionState& state);

}  // namespace krv
