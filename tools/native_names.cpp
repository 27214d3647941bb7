/*
 * Converts between command-line text, host paths and the single-byte names stored in archives,
 * with one implementation per platform chosen at compile time. On Windows, arguments are widened
 * from the ANSI code page, and names are narrowed back through AnsiOf, which can report any
 * character that had no exact form. On POSIX, paths keep their narrow bytes, and ArchiveNameOf
 * re-encodes them with CommandLineTextToArchive.
 */
#include "tools/native_names.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/file_system.h"
#endif

namespace krv {

#ifdef _WIN32

namespace {

// Uses two passes: the first call only sizes the result and the second fills it.
// WC_NO_BEST_FIT_CHARS makes an unmappable character set usedDefault instead of being replaced by
// a look-alike.
std::string AnsiOf(const std::wstring& w, bool* lossy) {
  if (w.empty()) return std::string();
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(),
                                    static_cast<int>(w.size()), nullptr, 0, nullptr,
                                    lossy ? &usedDefault : nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()),
                        &out[0], n, nullptr, lossy ? &usedDefault : nullptr);
  // A sizing call that returned nothing also counts as lossy, so a non-empty name that converts to
  // no bytes is refused.
  if (lossy) *lossy = n <= 0 || usedDefault;
  return out;
}

}  // namespace

std::filesystem::path PathFromArgument(const std::string& text) {
  if (text.empty()) return std::filesystem::path();
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &w[0], n);
  return std::filesystem::path(w);
}

bool ArchiveNameOf(const std::filesystem::path& component, std::string& name) {
  bool lossy = false;
  name = AnsiOf(component.native(), &lossy);
  return !lossy;
}

std::string DisplayName(const std::filesystem::path& path) {
  return AnsiOf(path.native(), nullptr);
}

#else

std::filesystem::path PathFromArgument(const std::string& text) {
  return std::filesystem::path(text);
}

bool ArchiveNameOf(const std::filesystem::path& component, std::string& name) {
  const std::string& native = component.native();
  name = CommandLineTextToArchive(native);
  // Any change is taken as a successful conversion. An unchanged name is accepted only when none
  // of its bytes is 0x80 or above.
  if (name != native) return true;
  // Unchanged: plain ASCII, or a name without a Windows-1252 form.
  for (unsigned char c : native)
    if (c >= 0x80) return false;
  return true;
}

std::string DisplayName(const std::filesystem::path& path) { return path.native(); }

#endif

}  // namespace krv
