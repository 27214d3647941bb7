#include "app/archive_key.h"

#include <cstring>

#include "crypto/key_derivation.h"
#include "platform/file_system.h"
#include "platform/heap.h"
#include "ui/gui.h"

namespace krv {

Result AcquireArchiveKey(const ArchiveTrailer& trailer, Cast5KeySchedule** keySlot,
                         const char* passphrase, std::string& outputDir) {
  if (passphrase) {
    // Archives hash Windows-1252 bytes; a POSIX command line gives UTF-8.
    std::string bytes = CommandLineTextToArchive(passphrase);
    const bool verified = VerifyPassphrase(bytes.c_str(), keySlot, trailer);
    if (!bytes.empty()) SecureWipe(&bytes[0], bytes.size());
    return verified ? kResultOk : kResultBadPassphrase;
  }
  char directory[261] = {};
  const Result r = RunPassphraseDialog(trailer, keySlot, directory);
  directory[sizeof directory - 1] = '\0';
  outputDir = directory;
  return r;
}

}  // namespace krv
