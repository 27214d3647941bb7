// Which entry paths may be joined below the output directory.
#pragma once

namespace krv {

// False for a path that could leave the output directory or name something
// other than a plain file: a component of dots and blanks with two or more
// dots (".." and its Windows variants such as "..." or ". ."), a ':'
// anywhere (drive letters, alternate data streams), a byte below 0x20, or a
// reserved device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-COM9,
// LPT1-LPT9 and COM/LPT with a superscript 1-3, any case, alone or before an
// extension, trailing blanks and dots ignored). Separators are backslashes; a leading one
// is fine, the path still goes below the output directory.
bool IsSafeEntryPath(const char* path);

}  // namespace krv
