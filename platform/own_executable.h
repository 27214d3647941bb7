// Where the running program's own file is: a self-decrypting archive is the
// program with the archive appended.
#pragma once
#include <string>

namespace krv {

// The full path of the running executable in the program's internal form;
// false when the platform cannot tell.
bool OwnExecutablePath(std::string& path);

}  // namespace krv
