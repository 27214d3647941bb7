/*
 * Counts every operation per FaultOp kind and decides whether the current call fails. FaultArm
 * zeroes a kind's counter and stores the 1-based call number that fails. FaultArmExit keeps one
 * shared counter that ends the process on its n-th non-Alloc operation.
 */
#include "platform/fault_injection.h"

#include <atomic>
#include <cstdlib>

namespace krv {
namespace {

constexpr int kKinds = static_cast<int>(FaultOp::Count);
// Atomic because the threaded sector reader may allocate off the main thread.
std::atomic<std::uint64_t> g_seen[kKinds];
std::atomic<std::uint64_t> g_failAt[kKinds];
std::atomic<std::uint64_t> g_exitSeen;
std::atomic<std::uint64_t> g_exitAt;

}  // namespace

void FaultArm(FaultOp op, std::uint64_t n) {
  const int k = static_cast<int>(op);
  g_seen[k] = 0;
  g_failAt[k] = n;
}

void FaultArmExit(std::uint64_t n) {
  g_exitSeen = 0;
  g_exitAt = n;
}

void FaultReset() {
  g_exitSeen = 0;
  g_exitAt = 0;
  for (int k = 0; k < kKinds; ++k) {
    g_seen[k] = 0;
    g_failAt[k] = 0;
  }
}

std::uint64_t FaultCount(FaultOp op) { return g_seen[static_cast<int>(op)]; }

bool FaultShouldFail(FaultOp op) {
  const int k = static_cast<int>(op);
  const std::uint64_t n = ++g_seen[k];
  // The exit counter advances only while armed, so n counts from FaultArmExit.
  if (op != FaultOp::Alloc && g_exitAt != 0 && ++g_exitSeen == g_exitAt)
    std::_Exit(kFaultExitCode);
  const std::uint64_t at = g_failAt[k];
  // Only exactly the n-th call fails: armed with n = 3, calls 1, 2 and 4 succeed.
  return at != 0 && n == at;
}

}  // namespace krv
