// Heap blocks of the program's own buffers (archive key, passphrase copies,
// created-items records, the inflate output area). Every allocation passes the
// fault-injection hook; secrets are wiped with SecureWipe before release.
#pragma once
#include <cstddef>

namespace krv {

// Zero-filled block, or null.
void* HeapAllocZeroed(std::size_t size);
// Grows or shrinks a block from HeapAllocZeroed (null: fresh block); null on
// failure, the old block then stays valid.
void* HeapResize(void* block, std::size_t size);
void HeapFree(void* block);

// Test hook: sees every block just before HeapFree releases it, so that a
// test can check that a secret was wiped without reading freed memory.
// Null (the default) removes it; unset, it costs one load and a branch.
using HeapReleaseHook = void (*)(const void* block, void* context);
void SetHeapReleaseHook(HeapReleaseHook hook, void* context);

// Overwrites size bytes with zeros in a way the compiler cannot drop.
void SecureWipe(void* data, std::size_t size);

// Owns one heap block; non-copyable.
class HeapBlock {
 public:
  HeapBlock() = default;
  explicit HeapBlock(void* p) : p_(p) {}
  ~HeapBlock() { HeapFree(p_); }
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  HeapBlock(HeapBlock&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  HeapBlock& operator=(HeapBlock&& o) noexcept {
    if (this != &o) {
      HeapFree(p_);
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  void* get() const { return p_; }
  void* release() {
    void* p = p_;
    p_ = nullptr;
    return p;
  }
  void reset(void* p = nullptr) {
    HeapFree(p_);
    p_ = p;
  }

 private:
  void* p_ = nullptr;
};

}  // namespace krv
