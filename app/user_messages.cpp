/*
 * Holds the usage and help texts and shows messages in platform boxes: errors as warnings that
 * --no-gui silences, the usage text as such an error, and the version and help as boxes shown
 * whatever the options say.
 */
#include "app/user_messages.h"

#include <cstdio>
#include <sstream>

#include "platform/message_box.h"

namespace krv {

// The short form, which kHelpText repeats word for word before its list of options.
const char kUsageText[] =
    "Usage: krvreader [--version] [--overwrite] [--passphrase \"passphrase\"]\n"
    " [--no-gui] [<archive_file> [output_dir]]\n"
    " [--list | --test] [--include PATTERN]... [--verbose]\n";

const char kHelpText[] =
    "Usage: krvreader [--version] [--overwrite] [--passphrase \"passphrase\"]\n"
    " [--no-gui] [<archive_file> [output_dir]]\n"
    " [--list | --test] [--include PATTERN]... [--verbose]\n"
    "\n"
    "  --passphrase-file FILE  read the passphrase from the first line of FILE\n"
    "                          (- for standard input)\n"
    "  --overwrite             replace existing files without asking\n"
    "  --no-gui                ask nothing, show nothing; the exit status reports\n"
    "  --list                  list the entries and write nothing (no output_dir)\n"
    "  --test                  check the whole archive and write nothing\n"
    "  --include PATTERN       only entries matching PATTERN (* ? wildcards,\n"
    "                          case-blind; a directory takes all below it);\n"
    "                          may be given many times\n"
    "  --verbose               print each path as it is written\n"
    "  --version               show the version\n"
    "  --help                  show this text\n"
    "Without --passphrase or --passphrase-file the passphrase is asked for.\n";

void ShowErrorMessage(const ReaderOptions& options, const std::string& text) {
  // With --no-gui nothing is shown, so the returned result code is the only report.
  if (options.noGui) return;
  ShowPlatformBox(BoxKind::Warning, "Orvane Server Archive Reader Error", text);
}

void ShowUsage(const ReaderOptions& options) {
  // Composed like every other message; the text ends with its own line feed.
  std::ostringstream message;
  // Going through ShowErrorMessage means --no-gui suppresses the usage text as well.
  message << kUsageText;
  ShowErrorMessage(options, message.str());
}

void ShowVersion() {
  // snprintf cuts the banner at the buffer's end rather than writing past it.
  char banner[261];
  std::snprintf(banner, sizeof banner, "Orvane Server Archive Reader version %d.%d.%d",
                KRV_VERSION_MAJOR, KRV_VERSION_MINOR, KRV_VERSION_PATCH);
  ShowPlatformBox(BoxKind::Notice, "Orvane Server Archive Reader", banner);
}

void ShowHelp() {
  ShowPlatformBox(BoxKind::Information, "Orvane Server Archive Reader", kHelpText);
}

}  // namespace krv
