/*
 * Runs one zlib-format stream through zlib, or on builds with ISA-L through the hybrid path,
 * copying the public in and out cursors into zlib's stream around each inflate call. ok reports
 * whether the constructor got its state, and zlib's allocations go through the platform heap.
 */
#include "archive/inflate_stream.h"

namespace krv {
namespace {

voidpf ZAlloc(voidpf, uInt items, uInt size) {
  // The count is widened to size_t before multiplying, and the memory handed to zlib is zeroed.
  return HeapAllocZeroed(static_cast<std::size_t>(items) * size);
}
void ZFree(voidpf, voidpf block) { HeapFree(block); }

}  // namespace

InflateStream::InflateStream(InflateEngine engine) : engine_(engine) {
#if KRV_HAVE_ISAL
  // When ISA-L's state cannot be allocated, the constructor returns before inflateInit, so ok_
  // stays false and the destructor skips inflateEnd.
  if (engine_ == InflateEngine::Isal && !OpenIsal()) return;
#endif
  zs_.zalloc = ZAlloc;
  zs_.zfree = ZFree;
  zs_.opaque = Z_NULL;
  ok_ = inflateInit(&zs_) == Z_OK;
}

InflateStream::~InflateStream() {
#if KRV_HAVE_ISAL
  CloseIsal();
#endif
  if (ok_) inflateEnd(&zs_);
}

int InflateStream::Run(bool finish) {
#if KRV_HAVE_ISAL
  if (engine_ == InflateEngine::Isal) return RunHybrid(finish);
#endif
  return RunZlib(finish ? Z_FINISH : Z_NO_FLUSH);
}

bool InflateStream::tookInput() const { return zs_.total_in > 0; }

// The loop hands over at most a few hundred KiB at a time, well inside uInt.
int InflateStream::RunZlib(int flush) {
  zs_.next_in = const_cast<Bytef*>(nextIn);
  zs_.avail_in = static_cast<uInt>(availIn);
  zs_.next_out = nextOut;
  zs_.avail_out = static_cast<uInt>(availOut);
  const int rc = inflate(&zs_, flush);
  nextIn = zs_.next_in;
  availIn = zs_.avail_in;
  nextOut = zs_.next_out;
  availOut = zs_.avail_out;
  return rc;
}

}  // namespace krv
