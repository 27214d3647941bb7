#include "app/path_pattern.h"

#include <gtest/gtest.h>

namespace krv {
namespace {

TEST(PathPattern, Cases) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"a.txt", "a.txt", true},
      {"a.txt", "a.txt2", false},
      {"a.txt", "xa.txt", false},
      {"*", "any\\deep\\path", true},
      {"*.txt", "d\\sub\\n.txt", true},  // '*' crosses separators
      {"*.txt", "n.txt.bak", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c", "a\\c", true},  // '?' is any one character
      {"*a*b*c", "xxaybzzc", true},
      {"*a*b*c", "xxaybzzcd", false},
      {"A.TXT", "a.txt", true},
      {"d/f", "d\\f", true},
      {"d\\f", "d/f", true},
      {"\xC9T\xC9", "\xE9t\xE9", true},   // ÉTÉ / été
      {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF", true},  // Š Œ Ž Ÿ
      {"\xD7", "\xF7", false},  // × and ÷ are no pair
      {"docs", "DOCS\\a\\b.txt", true},  // a directory takes all below it
      {"docs/", "docs\\a", true},
      {"doc", "docs\\a", false},
      {"docs\\a", "docs", false},
      {"src\\*.h", "src\\x.h", true},
      {"", "a", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PathMatchesPattern(c.pattern, c.path), c.matches)
        << "'" << c.pattern << "' against '" << c.path << "'";
}

}  // namespace
}  // namespace krv
