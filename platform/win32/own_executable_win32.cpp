/*
 * Gets the running program's full path, or false when the call fails or the path was cut to fit.
 */
#include <windows.h>

#include "platform/own_executable.h"

namespace krv {

bool OwnExecutablePath(std::string& path) {
  char buffer[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) return false;
  path.assign(buffer, n);
  return true;
}

}  // namespace krv
