// Passphrase -> archive key, and the check against the trailer.
#pragma once
#include "archive/trailer.h"
#include "crypto/cast5.h"

namespace krv {

// True: *keySlot holds a new 128-byte heap key (free it with FreeArchiveKey).
// False: wrong passphrase (or no memory for the key); *keySlot is null.
bool VerifyPassphrase(const char* passphrase, Cast5KeySchedule** keySlot,
                      const ArchiveTrailer& trailer);

// Wipes the 128 bytes and frees them; null is allowed.
void FreeArchiveKey(Cast5KeySchedule* key);

}  // namespace krv
