// Test hook: makes the n-th call of one kind of operation fail, so that tests
// can sweep a failure over every step of an extraction. Disarmed, it costs a
// counter increment per operation.
#pragma once
#include <cstdint>

namespace krv {

// Remove: deleting a file or removing a directory (the rollback's steps and
// the clean-up after a success).
enum class FaultOp : int { Open, Write, Close, Rename, MakeDir, Alloc, Remove, Count };

// Arms the hook: the n-th (1-based) operation of kind op after this call
// fails. n = 0 disarms that kind.
void FaultArm(FaultOp op, std::uint64_t n);
// Disarms every kind and resets all counters.
void FaultReset();
// Number of operations of kind op seen since the last reset.
std::uint64_t FaultCount(FaultOp op);
// Crash tests: the n-th (1-based) operation of any kind but Alloc after this
// call ends the process at once, as kill -9 or a power cut would (no
// clean-up, unflushed stream buffers lost), with kFaultExitCode. n = 0
// disarms it; FaultReset does too.
constexpr int kFaultExitCode = 86;
void FaultArmExit(std::uint64_t n);
// Called by the platform layer before each operation; true means "fail now".
bool FaultShouldFail(FaultOp op);

}  // namespace krv
