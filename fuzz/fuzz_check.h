// What every fuzz harness shares: a failed invariant aborts with a message,
// so that libFuzzer keeps the input and the replay test fails.
#pragma once
#include <cstddef>
#include <cstdint>

#define KRV_FUZZ_CHECK(cond) \
  ((cond) ? static_cast<void>(0) : ::krvfuzz::Fail(#cond, __FILE__, __LINE__))

namespace krvfuzz {

[[noreturn]] void Fail(const char* what, const char* file, int line);
// Stops the path guard of fuzz_support.cpp (a no-op when it is not armed).
void DisarmPathGuard();

}  // namespace krvfuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
