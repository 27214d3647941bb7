// Which decompressor the inflate loop runs. zlib is the reference; ISA-L,
// when the build has it (KRV_INFLATE=isal, the default), is the faster one.
// Both give the same bytes, events and results.
#pragma once
#include <cstdint>

namespace krv {

enum class InflateEngine : std::uint8_t {
  Zlib,
#if KRV_HAVE_ISAL
  Isal,
#endif
};

#if KRV_HAVE_ISAL
constexpr InflateEngine kDefaultInflateEngine = InflateEngine::Isal;
#else
constexpr InflateEngine kDefaultInflateEngine = InflateEngine::Zlib;
#endif

}  // namespace krv
