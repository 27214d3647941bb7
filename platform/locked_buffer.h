// A secret's buffer: whole pages of its own, locked in memory where the
// system allows it, wiped before they are released. Non-copyable.
#pragma once
#include <cstddef>

namespace krv {

class LockedBuffer {
 public:
  // size zero-filled bytes; empty (data() null) when they cannot be had.
  explicit LockedBuffer(std::size_t size);
  ~LockedBuffer();
  LockedBuffer(const LockedBuffer&) = delete;
  LockedBuffer& operator=(const LockedBuffer&) = delete;
  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  bool locked_ = false;
};

}  // namespace krv
