#include "app/result_output.h"

#include "platform/message_box.h"
#include "platform/standard_output.h"

namespace krv {

void ResultOutput::Line(const std::string& text) {
  if (!toBox_ && WriteStandardOutput(text + "\n")) return;
  toBox_ = true;
  // Only the box's lines are kept: a long listing costs no memory.
  if (boxLines_ < kBoxLines) boxText_ += text + "\n";
  ++boxLines_;
}

void ResultOutput::Finish(const std::string& summary) {
  if (!toBox_ && WriteStandardOutput(summary + "\n")) return;
  std::string text = boxText_;
  if (boxLines_ > kBoxLines) text += "... and " + std::to_string(boxLines_ - kBoxLines) + " more\n";
  text += summary + "\n";
  ShowPlatformBox(BoxKind::Information, "Orvane Server Archive Reader", text);
}

}  // namespace krv
