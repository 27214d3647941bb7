// The save-as prompt on the terminal: one question for an existing output
// file, answered with a letter.
#include <cstring>
#include <string>

#include "archive/entry_path_safety.h"
#include "archive/extraction_state.h"
#include "platform/file_system.h"
#include "ui/gui.h"
#include "ui/terminal/terminal_device.h"

namespace krv {
namespace {

constexpr std::size_t kAnswerCapacity = 1024;

enum class NameAnswer { Name, Again, Stop };

// Reads a new name for proposed: relative to its directory (checked as an
// entry path is) or absolute. Again: no usable name; Stop: input ended.
NameAnswer ReadNewName(const TerminalDevice& terminal, const std::string& proposed,
                       std::string& name) {
  terminal.Write("New name: ");
  char typed[kAnswerCapacity];
  std::size_t length = 0;
  if (terminal.ReadLine(typed, sizeof typed, length) != LineRead::Line) return NameAnswer::Stop;
  std::string internal(typed, length);
  for (char& c : internal)
    if (c == '/') c = '\\';
  if (internal.empty()) return NameAnswer::Again;
  if (internal[0] != '\\') {
    if (!IsSafeEntryPath(internal.c_str())) {
      terminal.Write("Not a usable name: " + std::string(typed, length) + "\n");
      return NameAnswer::Again;
    }
    internal = proposed.substr(0, proposed.rfind('\\') + 1) + internal;
  }
  if (internal.size() >= kTargetSize) {
    terminal.Write("The name is too long.\n");
    return NameAnswer::Again;
  }
  name = internal;
  return NameAnswer::Name;
}

}  // namespace

OutputChoice AskNewOutputName(const char*, const char* proposedPath, char* target) {
  std::strncpy(target, proposedPath, kTargetSize - 1);
  target[kTargetSize - 1] = '\0';
  TerminalDevice terminal;
  if (!terminal.IsOpen()) return OutputChoice::Cancel;
  ClearProgressLine();
  std::string path = target;
  for (;;) {
    terminal.Write(DisplayPath(path) +
                   " exists. [o]verwrite, overwrite [a]ll, [r]ename, [k]eep the existing file, "
                   "[c]ancel? ");
    char answer[kAnswerCapacity];
    std::size_t length = 0;
    if (terminal.ReadLine(answer, sizeof answer, length) != LineRead::Line) {
      terminal.Write("\n");
      return OutputChoice::Cancel;
    }
    const char letter = length == 1 ? answer[0] : '\0';
    if (letter == 'o' || letter == 'a') {
      std::strcpy(target, path.c_str());
      return letter == 'o' ? OutputChoice::Write : OutputChoice::WriteAll;
    }
    if (letter == 'k') return OutputChoice::Skip;
    if (letter == 'c') return OutputChoice::Cancel;
    if (letter != 'r') continue;
    std::string name;
    switch (ReadNewName(terminal, path, name)) {
      case NameAnswer::Stop:
        terminal.Write("\n");
        return OutputChoice::Cancel;
      case NameAnswer::Again:
        continue;
      case NameAnswer::Name:
        break;
    }
    if (!PathExists(name)) {
      std::strcpy(target, name.c_str());
      return OutputChoice::Write;
    }
    // The new name is taken too: the same question for it.
    path = name;
  }
}

}  // namespace krv
