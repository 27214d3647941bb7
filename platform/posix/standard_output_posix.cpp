/*
 * Writes text to standard output and flushes it; true only when both succeed.
 */
#include <cstdio>

#include "platform/standard_output.h"

namespace krv {

bool WriteStandardOutput(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

}  // namespace krv
