// The ISA-L side of InflateStream. ISA-L answers differently from zlib, and
// these differences are turned into zlib's answers here:
// - a stream cut short returns ISAL_DECOMP_OK with its input used up and
//   block_state short of ISAL_BLOCK_FINISH;
// - a wrong Adler-32 returns ISAL_INCORRECT_CHECKSUM with block_state
//   already ISAL_BLOCK_FINISH, so the return code decides, not the state;
// - after an error avail_in is off by what ISA-L read ahead (not used then);
// - bytes after the stream's end stay in avail_in, as with zlib.
// The two header bytes are checked here by zlib's rules (check value,
// method, window size, preset dictionary), since ISA-L's own header reading
// is more lenient; ISA-L then decodes the deflate data and checks the
// Adler-32 trailer (ISAL_ZLIB_NO_HDR_VER).
#include <isa-l/igzip_lib.h>

#include "archive/inflate_stream.h"

namespace krv {

bool InflateStream::OpenIsal() {
  isal_.reset(HeapAllocZeroed(sizeof(inflate_state)));
  auto* state = static_cast<inflate_state*>(isal_.get());
  if (!state) return false;
  isal_inflate_init(state);
  state->crc_flag = ISAL_ZLIB_NO_HDR_VER;
  return true;
}

void InflateStream::CloseIsal() {
  // Its history window and spill buffer held plaintext.
  SecureWipe(isal_.get(), sizeof(inflate_state));
  isal_.reset();
}

int InflateStream::RunIsal(bool finish) {
  const std::size_t inBefore = availIn;
  const std::size_t outBefore = availOut;
  if (headerHave_ < 2) {
    while (headerHave_ < 2 && availIn > 0) {
      header_[headerHave_++] = *nextIn++;
      --availIn;
    }
    if (headerHave_ < 2) return availIn != inBefore && !finish ? Z_OK : Z_BUF_ERROR;
    const unsigned cmf = header_[0];
    const unsigned flg = header_[1];
    if ((cmf << 8 | flg) % 31 != 0 || (cmf & 0x0F) != Z_DEFLATED || (cmf >> 4) > 7) return Z_DATA_ERROR;
    if (flg & 0x20) return Z_NEED_DICT;
  }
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
