#include "app/archive_key.h"

#include "crypto/key_derivation.h"
#include "ui/gui.h"

namespace krv {
namespace {

// What the dialog's check needs: the archive's derivation parameters and
// where an accepted key goes.
struct DialogCheck {
  KeyDerivationParams params;
  Cast5KeySchedule** keySlot;
};

PassphraseVerdict CheckDialogAttempt(const char* passphrase, void* context) {
  const DialogCheck& check = *static_cast<const DialogCheck*>(context);
  return VerifyPassphrase(passphrase, check.keySlot, check.params);
}

}  // namespace

Result AcquireArchiveKey(const ArchiveTrailer& trailer, Cast5KeySchedule** keySlot,
                         const char* passphrase, std::string& outputDir) {
  *keySlot = nullptr;
  if (passphrase) {
    // The command-line copy is already in the archive's code page.
    return ResultOf(VerifyPassphrase(passphrase, keySlot, trailer.keyDerivation()));
  }
  char directory[261] = {};
  DialogCheck check{trailer.keyDerivation(), keySlot};
  const Result r = RunPassphraseDialog(CheckDialogAttempt, &check, directory);
  directory[sizeof directory - 1] = '\0';
  // The terminal asks for no directory and leaves the buffer empty.
  if (directory[0] != '\0') outputDir = directory;
  if (r != kResultOk) {
    FreeArchiveKey(*keySlot);
    *keySlot = nullptr;
  }
  return r;
}

}  // namespace krv
