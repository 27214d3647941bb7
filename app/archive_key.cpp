#include "app/archive_key.h"

#include <cstring>

#include "crypto/key_derivation.h"
#include "ui/gui.h"

namespace krv {

Result AcquireArchiveKey(const ArchiveTrailer& trailer, Cast5KeySchedule** keySlot,
                         const char* passphrase, std::string& outputDir) {
  if (passphrase) {
    // The command-line copy is already in the archive's code page.
    return VerifyPassphrase(passphrase, keySlot, trailer) ? kResultOk : kResultBadPassphrase;
  }
  char directory[261] = {};
  const Result r = RunPassphraseDialog(trailer, keySlot, directory);
  directory[sizeof directory - 1] = '\0';
  outputDir = directory;
  return r;
}

}  // namespace krv
