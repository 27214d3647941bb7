// The program's entry after the platform start-up: reads the command line,
// runs the archive and returns the result code that becomes the exit status.
#pragma once
#include "base/result_codes.h"

namespace krv {

Result ReaderMain(int argc, char** argv);

}  // namespace krv
