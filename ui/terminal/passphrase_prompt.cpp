// The passphrase dialog on the terminal: the dialog's prompts, typing
// without echo, every attempt judged by the caller's check.
#include <cstring>

#include "platform/file_system.h"
#include "platform/locked_buffer.h"
#include "ui/gui.h"
#include "ui/terminal/echo_off.h"
#include "ui/terminal/terminal_device.h"

namespace krv {
namespace {

// The dialog's field holds 255 characters.
constexpr std::size_t kMaxPassphrase = 255;
// Room for 255 characters typed in UTF-8, and more that are dropped.
constexpr std::size_t kTypedCapacity = 4096;

}  // namespace

Result RunPassphraseDialog(PassphraseCheck check, void* context, char*) {
  TerminalDevice terminal;
  if (!terminal.IsOpen()) return kResultUserCancel;
  LockedBuffer typed(kTypedCapacity);
  if (!typed.data()) return kResultOutOfMemory;
  ClearProgressLine();
  const char* prompt = "Archive is QEL secured.  Enter the passphrase: ";
  for (;;) {
    std::size_t length = 0;
    LineRead read;
    {
      // Echo goes off before the prompt shows, so nothing typed after it
      // is ever echoed.
      EchoOff quiet(terminal.fd());
      if (!quiet.active()) {
        terminal.Write("The terminal cannot hide typing; give the passphrase another way.\n");
        return kResultUserCancel;
      }
      terminal.Write(prompt);
      read = terminal.ReadLine(typed.data(), typed.size(), length);
    }
    // The line end was not echoed either.
    terminal.Write("\n");
    if (read != LineRead::Line) return kResultUserCancel;
    // Archives hash the Windows-1252 bytes, as for the command line.
    length = TextToArchiveInPlace(typed.data(), length);
    if (length > kMaxPassphrase) length = kMaxPassphrase;
    std::memset(typed.data() + length, 0, typed.size() - length);
    const PassphraseVerdict verdict = check(typed.data(), context);
    if (verdict != PassphraseVerdict::Wrong) return ResultOf(verdict);
    prompt = "Wrong passphrase. Please try again: ";
  }
}

}  // namespace krv
