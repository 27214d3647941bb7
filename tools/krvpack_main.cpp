// krvpack: writes encrypted archives for the reader.
#include <iostream>
#include <string>
#include <vector>

#include "tools/krvpack_command.h"
#include "tools/passphrase_prompt.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return krv::KrvpackMain(args, krv::ReadHiddenLine, std::cerr);
}
