#include "app/reader_main.h"

#include <cstdint>

#include "app/archive_run.h"
#include "app/command_line.h"

namespace krv {

Result ReaderMain(int argc, char** argv) {
  // One run per process: the count of accepted operands is never reset.
  static std::uint16_t operandCount = 0;
  return RunReader(argc, argv, operandCount, RunArchive);
}

}  // namespace krv
