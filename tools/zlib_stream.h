// zlib-format compression of whole buffers (header and Adler-32 included),
// and the matching decompression for checking what was written.
#pragma once
#include "tools/bytes.h"

namespace krv {

// level 0-9; false for another level or a zlib failure.
bool DeflateBytes(const Bytes& in, int level, Bytes& out);
// False unless `in` is one complete zlib stream with nothing after it.
bool InflateBytes(const Bytes& in, Bytes& out);

}  // namespace krv
