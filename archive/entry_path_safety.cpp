#include "archive/entry_path_safety.h"

#include <cstring>
#include <string>

namespace krv {
namespace {

bool IsDotsAndBlanks(const std::string& c) {
  int dots = 0;
  for (char ch : c) {
    if (ch == '.') {
      ++dots;
    } else if (ch != ' ') {
      return false;
    }
  }
  return dots >= 2;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Windows takes the part before the first dot, trailing blanks dropped, as
// the device name: "con", "CON.txt", "Con .tar.gz" and "nul. ." all name a
// device. The superscript digits (Windows-1252 B9, B2, B3) count as port
// numbers too.
bool IsDeviceName(const std::string& c) {
  std::string base = c.substr(0, c.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& ch : base) ch = Upper(ch);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
      base == "CONOUT$")
    return true;
  if (base.size() != 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0))
    return false;
  const unsigned char digit = static_cast<unsigned char>(base[3]);
  return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

}  // namespace

bool IsSafeEntryPath(const char* path) {
  for (const char* p = path; *p; ++p) {
    const unsigned char b = static_cast<unsigned char>(*p);
    if (b < 0x20 || b == ':') return false;
  }
  const char* start = path;
  for (;;) {
    const char* end = std::strchr(start, '\\');
    const std::string component(start, end ? end - start : std::strlen(start));
    if (IsDotsAndBlanks(component) || IsDeviceName(component)) return false;
    if (!end) return true;
    start = end + 1;
  }
}

}  // namespace krv
