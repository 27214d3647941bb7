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
// the device name: "con", "CON.txt" and "Con .tar.gz" all open the console.
bool IsDeviceName(const std::string& c) {
  std::string base = c.substr(0, c.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& ch : base) ch = Upper(ch);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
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
