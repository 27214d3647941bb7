// The program's one table of result codes. 0 is success, failures are
// negative; callers pass a non-zero code up unchanged.
#pragma once
#include <cstdint>

namespace krv {

using Result = std::int32_t;

constexpr Result kResultOk = 0;
constexpr Result kResultBadParams = -12000;
constexpr Result kResultOutOfMemory = -11999;
constexpr Result kResultBufferTooSmall = -11998;
constexpr Result kResultFileExists = -11992;
constexpr Result kResultCantCreateFile = -11991;
constexpr Result kResultUserCancel = -11987;
constexpr Result kResultOptionNext = -11984;
constexpr Result kResultNoMoreArgs = -11978;
constexpr Result kResultBadPassphrase = -11500;

// True for every code of the table above.
constexpr bool IsKnownResult(Result r) {
  return r == kResultOk || r == kResultBadParams || r == kResultOutOfMemory ||
         r == kResultBufferTooSmall || r == kResultFileExists ||
         r == kResultCantCreateFile || r == kResultUserCancel ||
         r == kResultOptionNext || r == kResultNoMoreArgs ||
         r == kResultBadPassphrase;
}

}  // namespace krv
