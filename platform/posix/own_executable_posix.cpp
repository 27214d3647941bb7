#include <unistd.h>

#include "platform/own_executable.h"

namespace krv {

bool OwnExecutablePath(std::string& path) {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return false;
  // Internal paths use the backslash; the file layer maps it back.
  path.assign(buffer, static_cast<std::size_t>(n));
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return true;
}

}  // namespace krv
