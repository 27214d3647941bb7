/*
 * Wraps calloc, realloc and free so that each allocation first asks the fault-injection hook, and
 * each release first shows the block to an optional test hook. A size of zero becomes one byte, so
 * a null result means failure, not an empty request.
 */
#include "platform/heap.h"

#include <atomic>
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

namespace {
// Atomic: the threaded sector reader may free off the main thread.
std::atomic<HeapReleaseHook> g_releaseHook{nullptr};
void* g_releaseContext = nullptr;
}  // namespace

void SetHeapReleaseHook(HeapReleaseHook hook, void* context) {
  g_releaseContext = context;
  g_releaseHook.store(hook);
}

void HeapFree(void* block) {
  const HeapReleaseHook hook = g_releaseHook.load(std::memory_order_relaxed);
  // A null block never reaches the hook.
  if (hook && block) hook(block, g_releaseContext);
  std::free(block);
}

void SecureWipe(void* data, std::size_t size) {
  // Volatile stores cannot be dropped as dead, even when the block is freed right after.
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (size--) *p++ = 0;
}

}  // namespace krv
