// Between the host's file names and the archive's: entry names are stored in
// Windows-1252, command-line paths arrive in the host's narrow encoding.
#pragma once
#include <filesystem>
#include <string>

namespace krv {

// A path given on the command line (UTF-8 on POSIX, the ANSI code page on
// Windows).
std::filesystem::path PathFromArgument(const std::string& text);

// One file-name component as archive bytes; false when the name has no
// Windows-1252 form (the reader could not recreate it).
bool ArchiveNameOf(const std::filesystem::path& component, std::string& name);

// A path for messages; never fails.
std::string DisplayName(const std::filesystem::path& path);

}  // namespace krv
