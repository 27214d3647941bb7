// Message boxes: the only way the program speaks to its user. The POSIX side
// has no boxes: warnings go to standard error, notices and information to
// standard output.
#pragma once
#include <functional>
#include <string>

namespace krv {

enum class BoxKind {
  Warning,  // owned by the hidden main window, MB_OK|MB_ICONWARNING|MB_SETFOREGROUND
  Notice,   // no owner, MB_OK|MB_SETFOREGROUND (the version box)
  Information,  // no owner, MB_OK|MB_ICONINFORMATION|MB_SETFOREGROUND (the help box)
};

void ShowPlatformBox(BoxKind kind, const std::string& title, const std::string& text);

// Tests capture boxes instead of showing them; an empty sink restores the
// platform route.
using BoxSink = std::function<void(BoxKind, const std::string& title, const std::string& text)>;
void SetBoxSink(BoxSink sink);

}  // namespace krv
