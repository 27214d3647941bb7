#include "app/user_messages.h"

#include <cstdio>
#include <sstream>

#include "platform/message_box.h"

namespace krv {

const char kUsageText[] =
    "Usage: krvreader [--version] [--overwrite] [--passphrase \"passphrase\"]\n"
    " [--no-gui] [<archive_file> [output_dir]]\n";

void ShowErrorMessage(const ReaderOptions& options, const std::string& text) {
  if (options.noGui) return;
  ShowPlatformBox(BoxKind::Warning, "Orvane Server Archive Reader Error", text);
}

void ShowUsage(const ReaderOptions& options) {
  // Composed like every other message; the text ends with its own line feed.
  std::ostringstream message;
  message << kUsageText;
  ShowErrorMessage(options, message.str());
}

void ShowVersion() {
  char banner[261];
  std::snprintf(banner, sizeof banner, "Orvane Server Archive Reader version %d.%d.%d",
                KRV_VERSION_MAJOR, KRV_VERSION_MINOR, KRV_VERSION_PATCH);
  ShowPlatformBox(BoxKind::Notice, "Orvane Server Archive Reader", banner);
}

}  // namespace krv
