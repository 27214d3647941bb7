// The krvpack command: arguments in, archive out, exit status back.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace krv {

// Reads one line without echo; false when there is no terminal to ask.
using PassphraseAsker = bool (*)(const char* prompt, std::string& line);

constexpr int kKrvpackOk = 0;
constexpr int kKrvpackFailed = 1;
constexpr int kKrvpackUsage = 2;

// args: everything after the program name. Without --passphrase the asker
// is called twice and the two answers must agree.
int KrvpackMain(const std::vector<std::string>& args, PassphraseAsker ask, std::ostream& err);

}  // namespace krv
