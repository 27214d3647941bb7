#include "app/path_pattern.h"

#include <cstddef>
#include <cstdint>

namespace krv {
namespace {

// One form per letter and separator: upper case, '\' for '/'.
unsigned char Fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u == '/') return '\\';
  if (u >= 'a' && u <= 'z') return static_cast<unsigned char>(u - 0x20);
  // Windows-1252: à-þ (÷ excepted) pair with À-Þ; š œ ž ÿ with Š Œ Ž Ÿ.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<unsigned char>(u - 0x20);
  switch (u) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return u;
  }
}

std::size_t WithoutTrailingSeparators(const std::string& text) {
  std::size_t n = text.size();
  while (n > 0 && Fold(text[n - 1]) == '\\') --n;
  return n;
}

// Whole-text match of pattern[0, pn) against text[0, tn): the greedy
// method with one backtrack point, linear for each '*' reached.
bool Matches(const std::string& pattern, std::size_t pn, const std::string& text,
             std::size_t tn) {
  std::size_t p = 0, t = 0;
  std::size_t starP = SIZE_MAX, starT = 0;
  while (t < tn) {
    if (p < pn && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pn && (pattern[p] == '?' || Fold(pattern[p]) == Fold(text[t]))) {
      ++p;
      ++t;
    } else if (starP != SIZE_MAX) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pn && pattern[p] == '*') ++p;
  return p == pn;
}

}  // namespace

bool PathMatchesPattern(const std::string& pattern, const std::string& path) {
  const std::size_t pn = WithoutTrailingSeparators(pattern);
  const std::size_t tn = WithoutTrailingSeparators(path);
  if (Matches(pattern, pn, path, tn)) return true;
  for (std::size_t end = 0; end < tn; ++end)
    if (Fold(path[end]) == '\\' && end > 0 && Matches(pattern, pn, path, end)) return true;
  return false;
}

}  // namespace krv
