// Reads a passphrase from the terminal without echoing it.
#pragma once
#include <string>

namespace krv {

// Shows the prompt on stderr and reads one line; false when standard input
// is not a terminal or the line could not be read.
bool ReadHiddenLine(const char* prompt, std::string& line);

}  // namespace krv
