// The outcome of trying one passphrase, as the key derivation reports it and
// the passphrase dialog acts on it.
#pragma once

namespace krv {

enum class PassphraseVerdict {
  Right,
  Wrong,
  OutOfMemory,  // the passphrase was never judged: no memory for the key
};

}  // namespace krv
