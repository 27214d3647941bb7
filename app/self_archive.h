// A self-decrypting archive is the program with an archive appended: started
// without an archive operand, it opens itself.
#pragma once
#include <string>

namespace krv {

// True, with archivePath set to the running executable, when that file ends
// in a valid trailer; false (archivePath untouched) otherwise.
bool FindSelfArchive(std::string& archivePath);

}  // namespace krv
