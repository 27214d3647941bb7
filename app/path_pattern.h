// --include patterns against entry paths, as Windows compares file names.
#pragma once
#include <string>

namespace krv {

// True when pattern matches the whole entry path, or a leading part of it
// that ends before a separator (a pattern that names a directory takes
// everything below it). '?' is one character, '*' any run of characters,
// separators included; '/' and '\' are the same separator; letters compare
// without regard to case (ASCII and the Windows-1252 letters). Both texts
// are in the archive's code page; trailing separators are not significant.
bool PathMatchesPattern(const std::string& pattern, const std::string& path);

}  // namespace krv
