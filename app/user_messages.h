// The one route by which the program's messages reach the user.
#pragma once
#include <string>

#include "base/reader_options.h"

namespace krv {

// A warning box titled "Orvane Server Archive Reader Error" owned by the
// hidden main window; nothing at all when options.noGui is set.
void ShowErrorMessage(const ReaderOptions& options, const std::string& text);
// The usage text through ShowErrorMessage.
void ShowUsage(const ReaderOptions& options);
// The version box; shown in console mode too.
void ShowVersion();

extern const char kUsageText[];

}  // namespace krv
