// How long a passphrase the reader takes, in bytes of the archive's code
// page (Windows-1252): shared by the reader's limits and the archive writer,
// which refuses to make an archive the reader could not open.
#pragma once
#include <cstddef>

namespace krv {

// A command-line operand, the passphrase included, has 260 bytes with its
// terminator.
constexpr std::size_t kMaxPassphraseBytes = 259;
// The passphrase dialog's field holds at most this many characters.
constexpr std::size_t kPassphraseFieldChars = 255;

}  // namespace krv
