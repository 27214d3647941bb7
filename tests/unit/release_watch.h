// Sees the heap blocks that are released while it is installed, through
// the heap's release hook, so that tests can check that secrets were wiped
// without reading freed memory.
#pragma once
#include <cstddef>

#include "platform/heap.h"

namespace krv::test {

// Blocks released while installed; for the watched block (or, with no
// watched block, every block) whether its first `size` bytes were zero.
class ReleaseWatch {
 public:
  ReleaseWatch(const void* watched, std::size_t size) : watched_(watched), size_(size) {
    SetHeapReleaseHook(&ReleaseWatch::Observe, this);
  }
  ~ReleaseWatch() { SetHeapReleaseHook(nullptr, nullptr); }
  ReleaseWatch(const ReleaseWatch&) = delete;
  ReleaseWatch& operator=(const ReleaseWatch&) = delete;

  void Watch(const void* watched, std::size_t size) {
    watched_ = watched;
    size_ = size;
  }
  int checked = 0;
  int nonZero = 0;
  int released = 0;

 private:
  static void Observe(const void* block, void* context) {
    auto* self = static_cast<ReleaseWatch*>(context);
    ++self->released;
    if (self->watched_ && block != self->watched_) return;
    ++self->checked;
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < self->size_; ++i)
      if (bytes[i] != 0) {
        ++self->nonZero;
        return;
      }
  }
  const void* watched_;
  std::size_t size_;
};

}  // namespace krv::test
