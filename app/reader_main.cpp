#include "app/reader_main.h"

namespace krv {

Result ReaderMain(int, char**) { return kResultBadParams; }

}  // namespace krv
