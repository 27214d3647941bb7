#include <cstdio>

#include "platform/message_box.h"

namespace krv {

void ShowNativeBox(BoxKind kind, const std::string& title, const std::string& text) {
  (void)title;  // a terminal has no title bar
  std::FILE* out = kind == BoxKind::Warning ? stderr : stdout;
  std::fputs(text.c_str(), out);
  if (text.empty() || text.back() != '\n') std::fputc('\n', out);
  std::fflush(out);
}

}  // namespace krv
