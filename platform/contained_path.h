// Operations on a path below a trusted base directory. The base is used as
// given (the person chose it, and it may itself be a link); below it no
// symbolic link, junction or other reparse point is ever followed. POSIX
// walks the components from a handle of the base (openat, O_NOFOLLOW), so
// nothing can be swapped in between a check and its use; Win32 checks every
// existing component for a reparse point and opens the final file with
// FILE_FLAG_OPEN_REPARSE_POINT. `relative` is in the internal form
// (backslashes; empty and "." components skipped); a ".." component makes
// every operation fail. Open, Write, Close, Rename, MakeDir and Remove pass
// the fault-injection hook.
#pragma once
#include <cstddef>
#include <string>

#include "platform/file_system.h"

namespace krv {

// Longest path the system takes (bytes, without the terminator) and longest
// single name.
#ifdef _WIN32
constexpr std::size_t kMaxPathLength = 259;
#else
constexpr std::size_t kMaxPathLength = 4095;
#endif
constexpr std::size_t kMaxNameLength = 255;

enum class NodeKind {
  Missing,         // nothing of that name
  Directory,       // a real directory (the base itself for an empty path)
  File,            // a regular file
  Link,            // a symbolic link or other reparse point
  Special,         // a FIFO, device or socket: never opened
  ParentUnusable,  // a component on the way is missing, a link or no directory
};

struct NodeInfo {
  NodeKind kind = NodeKind::Missing;
  // The last component as the disk spells it (Windows matches names
  // case-blind); the requested name when there is nothing there.
  std::string name;
  // POSIX permission bits of a file; 0 on Windows.
  unsigned permissions = 0;
};

NodeInfo ContainedInspect(const std::string& base, const std::string& relative);

enum class DirMade { Created, Existed, Failed };
// Makes the last component; its parent must exist. An existing directory is
// Existed; a file, link or special file of that name is Failed.
DirMade ContainedMakeDirectory(const std::string& base, const std::string& relative);

// Permission bits for a new file: what the process's umask leaves of 0666.
constexpr unsigned kDefaultPermissions = ~0u;
// Creates a file that must not exist yet, open for binary writing. With
// other permissions than kDefaultPermissions they are set exactly (POSIX;
// ignored on Windows). Empty on failure.
File ContainedCreateFile(const std::string& base, const std::string& relative,
                         unsigned permissions);

enum class ReplaceOutcome {
  Replaced,       // the new file is in place, the original under asideName
  Unchanged,      // the original is still in place, the new file unmoved
  OriginalAside,  // the original is under asideName and nothing is in its place
};
// Puts the file newName (in the directory of `relative`) in place of the
// file at `relative`, keeping the original under asideName, which must not
// exist. Where the file system has hard links the original's name never
// goes missing: the original gets its second name first, then the new file
// replaces the first in one rename.
ReplaceOutcome ContainedReplace(const std::string& base, const std::string& relative,
                                const std::string& newName, const std::string& asideName);
// Moves asideName (in the directory of `relative`) back to `relative`,
// replacing what is there in one rename.
bool ContainedRestore(const std::string& base, const std::string& relative,
                      const std::string& asideName);
bool ContainedDeleteFile(const std::string& base, const std::string& relative);
// Removes an empty directory; never a link.
bool ContainedRemoveDirectory(const std::string& base, const std::string& relative);

}  // namespace krv
