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
// incrementally; non-copyable. Run answers as zlib's inflate does with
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
  int RunZlib(bool finish);
#if KRV_HAVE_ISAL
  bool OpenIsal();
  int RunIsal(bool finish);
  void CloseIsal();
#endif

  InflateEngine engine_;
  bool ok_ = false;
  z_stream zs_{};
#if KRV_HAVE_ISAL
  HeapBlock isal_;                  // ISA-L's inflate_state (holds plaintext history)
  std::uint8_t header_[2] = {};     // the zlib header, checked here as zlib checks it
  std::uint8_t headerHave_ = 0;
#endif
};

}  // namespace krv
