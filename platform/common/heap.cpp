#include "platform/heap.h"

#include <cstdlib>
#include <cstring>

#include "platform/fault_injection.h"

namespace krv {

void* HeapAllocZeroed(std::size_t size) {
  if (FaultShouldFail(FaultOp::Alloc)) return nullptr;
  return std::calloc(1, size == 0 ? 1 : size);
}

void* HeapResize(void* block, std::size_t size) {
  if (FaultShouldFail(FaultOp::Alloc)) return nullptr;
  return std::realloc(block, size == 0 ? 1 : size);
}

void HeapFree(void* block) { std::free(block); }

void SecureWipe(void* data, std::size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (size--) *p++ = 0;
}

}  // namespace krv
