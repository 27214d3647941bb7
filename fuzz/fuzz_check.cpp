#include "fuzz/fuzz_check.h"

#include <cstdio>
#include <cstdlib>

namespace krvfuzz {

void Fail(const char* what, const char* file, int line) {
  // libFuzzer writes the crash input next; the path guard must not see it.
  DisarmPathGuard();
  std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace krvfuzz
