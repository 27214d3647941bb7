// Standard output for results the person asked for (a listing, a test's
// verdict). A Windows GUI program may have none: then the parent's console
// is attached if there is one.
#pragma once
#include <string>

namespace krv {

// Writes text to standard output; false when there is none to write to
// (Windows only: no valid handle and no parent console) or it fails.
bool WriteStandardOutput(const std::string& text);

}  // namespace krv
