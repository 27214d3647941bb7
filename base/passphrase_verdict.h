// The outcome of trying one passphrase, as the key derivation reports it and
// the passphrase dialog acts on it.
#pragma once
#include "base/result_codes.h"

namespace krv {

enum class PassphraseVerdict {
  Right,
  Wrong,
  OutOfMemory,  // the passphrase was never judged: no memory for the key
};

// The verdict as the run's result.
constexpr Result ResultOf(PassphraseVerdict verdict) {
  return verdict == PassphraseVerdict::Right         ? kResultOk
         : verdict == PassphraseVerdict::OutOfMemory ? kResultOutOfMemory
                                                     : kResultBadPassphrase;
}

}  // namespace krv
