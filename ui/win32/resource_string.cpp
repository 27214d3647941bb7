/*
 * Loads a string-table entry into a std::string through a 513-byte buffer, so entries longer than
 * 512 characters are cut.
 */
#include "ui/win32/resource_string.h"

#include <windows.h>

#include "platform/win32/app_handles.h"

namespace krv {

std::string& LoadResourceString(std::string& text, unsigned id) {
  char buffer[513];
  const int n = LoadStringA(AppInstance(), id, buffer, sizeof buffer);
  text.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

}  // namespace krv
