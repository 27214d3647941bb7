#include "platform/message_box.h"

namespace krv {

// Declared by each side: shows the box for real.
void ShowNativeBox(BoxKind kind, const std::string& title, const std::string& text);

namespace {
BoxSink& Sink() {
  static BoxSink sink;
  return sink;
}
}  // namespace

void SetBoxSink(BoxSink sink) { Sink() = std::move(sink); }

void ShowPlatformBox(BoxKind kind, const std::string& title, const std::string& text) {
  if (Sink()) {
    Sink()(kind, title, text);
    return;
  }
  ShowNativeBox(kind, title, text);
}

}  // namespace krv
