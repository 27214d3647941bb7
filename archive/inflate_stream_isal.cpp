// The ISA-L engine of InflateStream: zlib up to the first block boundary
// after a full window, then ISA-L. ISA-L answers differently from zlib, and
// these differences are turned into zlib's answers here:
// - a stream cut short returns ISAL_DECOMP_OK with its input used up and
//   block_state short of ISAL_BLOCK_FINISH;
// - a wrong Adler-32 returns ISAL_INCORRECT_CHECKSUM with block_state
//   already ISAL_BLOCK_FINISH, so the return code decides, not the state;
// - after an error avail_in is off by what ISA-L read ahead (not used then);
// - bytes after the stream's end stay in avail_in, as with zlib.
#include <isa-l/igzip_lib.h>

#include "archive/inflate_stream.h"

namespace krv {
namespace {

// Once this much has come out, every distance a stream can code is valid.
constexpr uLong kWindowBytes = 32768;
constexpr std::uint32_t kAdlerModulus = 65521;

}  // namespace

bool InflateStream::OpenIsal() {
  isal_.reset(HeapAllocZeroed(sizeof(inflate_state)));
  return isal_.get() != nullptr;
}

void InflateStream::CloseIsal() {
  // Its history window and spill buffer held plaintext.
  if (isal_.get()) SecureWipe(isal_.get(), sizeof(inflate_state));
  isal_.reset();
}

int InflateStream::RunHybrid(bool finish) {
  if (handedOver_) return RunIsal(finish);
  if (!finish && atBoundary_ && zs_.total_out >= kWindowBytes) {
    HandOverToIsal();
    return RunIsal(finish);
  }
  const std::uint8_t* start = nextIn;
  const int flush = finish ? Z_FINISH : zs_.total_out >= kWindowBytes ? Z_BLOCK : Z_NO_FLUSH;
  const int rc = RunZlib(flush);
  if (nextIn != start) lastByte_ = nextIn[-1];
  // data_type: 128 after an end-of-block code (or the header), 64 in or
  // after the last block.
  atBoundary_ = (zs_.data_type & 128) != 0 && (zs_.data_type & 64) == 0;
  return rc;
}

// ISA-L goes on with the raw deflate data where zlib stopped: the unused
// high bits of the last byte zlib took, zlib's window as its history, and
// the Adler-32 so far (ISA-L keeps it less one in the low half), which it
// completes and checks against the trailer.
void InflateStream::HandOverToIsal() {
  auto* state = static_cast<inflate_state*>(isal_.get());
  isal_inflate_init(state);
  state->crc_flag = ISAL_ZLIB_NO_HDR_VER;
  std::uint8_t window[kWindowBytes];
  uInt length = 0;
  inflateGetDictionary(&zs_, window, &length);
  isal_inflate_set_dict(state, window, length);
  SecureWipe(window, sizeof window);
  const int unused = zs_.data_type & 7;
  state->read_in = static_cast<std::uint64_t>(lastByte_ >> (8 - unused));
  state->read_in_length = unused;
  const std::uint32_t adler = static_cast<std::uint32_t>(zs_.adler);
  state->crc = (adler & 0xFFFF0000u) | ((adler & 0xFFFFu) + kAdlerModulus - 1) % kAdlerModulus;
  handedOver_ = true;
}

int InflateStream::RunIsal(bool finish) {
  const std::size_t inBefore = availIn;
  const std::size_t outBefore = availOut;
  auto* state = static_cast<inflate_state*>(isal_.get());
  state->next_in = const_cast<std::uint8_t*>(nextIn);
  state->avail_in = static_cast<std::uint32_t>(availIn);
  state->next_out = nextOut;
  state->avail_out = static_cast<std::uint32_t>(availOut);
  const int ret = isal_inflate(state);
  nextIn = state->next_in;
  availIn = state->avail_in;
  nextOut = state->next_out;
  availOut = state->avail_out;
  if (ret != ISAL_DECOMP_OK) return Z_DATA_ERROR;
  if (state->block_state == ISAL_BLOCK_FINISH) return Z_STREAM_END;
  const bool progress = availIn != inBefore || availOut != outBefore;
  return progress && !finish ? Z_OK : Z_BUF_ERROR;
}

}  // namespace krv
