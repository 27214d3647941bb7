// The decompressor behind the inflate loop: zlib (the reference) or ISA-L,
// both answering in zlib's terms so that the loop runs the same with either.
#pragma once
#include <zlib.h>

#include <cstddef>
#include <cstdint>

#include "archive/inflate_engine.h"
#include "platform/heap.h"

namespace krv {

// One zlib-format stream (header, deflate data, Adler-32), decoded
// incrementally; non-copyable. The ISA-L engine starts with zlib and hands
// the stream to ISA-L at the first block boundary after 32 KiB of output:
// until the window is full, ISA-L finds a distance that reaches back before
// the stream's start later than zlib does (it puts out garbage first), so
// zlib's own checks decide there, header included. Run answers as zlib's inflate does with
// Z_NO_FLUSH or Z_FINISH: Z_OK (progress), Z_STREAM_END, Z_BUF_ERROR (no
// progress possible, or finishing with the stream not ended), Z_MEM_ERROR,
// or another code for damaged data.
class InflateStream {
 public:
  explicit InflateStream(InflateEngine engine);
  ~InflateStream();
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  // False when the engine's state could not be had (no memory).
  bool ok() const { return ok_; }
  int Run(bool finish);
  // Whether any input byte has been taken (false after Z_MEM_ERROR).
  bool tookInput() const;

  const std::uint8_t* nextIn = nullptr;
  std::size_t availIn = 0;
  std::uint8_t* nextOut = nullptr;
  std::size_t availOut = 0;

 private:
  int RunZlib(int flush);
#if KRV_HAVE_ISAL
  bool OpenIsal();
  int RunHybrid(bool finish);
  void HandOverToIsal();
  int RunIsal(bool finish);
  void CloseIsal();
#endif

  InflateEngine engine_;
  bool ok_ = false;
  z_stream zs_{};
#if KRV_HAVE_ISAL
  HeapBlock isal_;              // ISA-L's inflate_state (holds plaintext history)
  bool handedOver_ = false;     // ISA-L decodes from here on
  bool atBoundary_ = false;     // zlib stopped between two blocks, not after the last
  std::uint8_t lastByte_ = 0;   // the last input byte zlib took (its unused bits go on)
#endif
};

}  // namespace krv
