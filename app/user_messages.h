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
// The help box (--help): the usage text and what each option does; shown in
// console mode too, as it is asked for.
void ShowHelp();

extern const char kUsageText[];
extern const char kHelpText[];

}  // namespace krv
