// Win32 side of the contained paths: every existing component below the base
// is checked for a reparse point (symbolic link, junction, mount point)
// before use, and files are created with FILE_FLAG_OPEN_REPARSE_POINT and
// CREATE_NEW, so a link or a special file in the way is refused, never
// followed or opened. (Win32 has no descriptor-relative paths, so a link
// swapped in between the check and the use is not caught here.)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <vector>

#include "platform/contained_path.h"
#include "platform/fault_injection.h"

namespace krv {
namespace {

// Owns one search handle.
class FindHandle {
 public:
  explicit FindHandle(HANDLE h) : h_(h) {}
  ~FindHandle() {
    if (h_ != INVALID_HANDLE_VALUE) FindClose(h_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

// Owns one file handle until a C stream takes it over.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return h_; }
  void release() { h_ = INVALID_HANDLE_VALUE; }
  void reset() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }
  explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

bool IsRealDirectory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The checked way to the last component: `dir` is the full path of its
// parent with a trailing backslash, `leaf` the component (empty for the base
// itself). `usable` is false when a component on the way is missing, a
// reparse point or no directory, or is "..".
struct Walk {
  bool usable = false;
  std::string dir;
  std::string leaf;
  std::string full() const { return dir + leaf; }
};

Walk WalkTo(const std::string& base, const std::string& relative) {
  Walk walk;
  std::vector<std::string> parts;
  std::string part;
  for (char c : relative + '\\') {
    if (c == '\\' || c == '/') {
      if (part == "..") return walk;
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  walk.dir = base;
  if (!walk.dir.empty() && walk.dir.back() != '\\' && walk.dir.back() != '/') walk.dir += '\\';
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    walk.dir += parts[i];
    if (!IsRealDirectory(GetFileAttributesA(walk.dir.c_str()))) return walk;
    walk.dir += '\\';
  }
  if (!parts.empty()) walk.leaf = parts.back();
  walk.usable = true;
  return walk;
}

}  // namespace

NodeInfo ContainedInspect(const std::string& base, const std::string& relative) {
  NodeInfo info;
  const Walk walk = WalkTo(base, relative);
  info.name = walk.leaf;
  if (!walk.usable) {
    info.kind = NodeKind::ParentUnusable;
    return info;
  }
  if (walk.leaf.empty()) {
    info.kind = NodeKind::Directory;
    return info;
  }
  // A wildcard would make the search find other names; such a name cannot
  // exist, and creating it fails.
  if (walk.leaf.find_first_of("*?") != std::string::npos) {
    info.kind = NodeKind::Missing;
    return info;
  }
  const std::string full = walk.full();
  WIN32_FIND_DATAA found;
  const FindHandle search(FindFirstFileA(full.c_str(), &found));
  if (!search) {
    const DWORD error = GetLastError();
    info.kind = error == ERROR_FILE_NOT_FOUND ? NodeKind::Missing : NodeKind::ParentUnusable;
    return info;
  }
  // The name as the disk spells it, so that a replacement keeps it.
  info.name = found.cFileName;
  const DWORD attributes = found.dwFileAttributes;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    info.kind = NodeKind::Link;
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    info.kind = NodeKind::Directory;
  } else if ((attributes & FILE_ATTRIBUTE_DEVICE) ||
             GetFileAttributesA(full.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // Listed but not usable as a file: Wine shows a FIFO or socket so.
    info.kind = NodeKind::Special;
  } else {
    info.kind = NodeKind::File;
  }
  return info;
}

DirMade ContainedMakeDirectory(const std::string& base, const std::string& relative) {
  if (FaultShouldFail(FaultOp::MakeDir)) return DirMade::Failed;
  const Walk walk = WalkTo(base, relative);
  if (!walk.usable) return DirMade::Failed;
  if (walk.leaf.empty()) return DirMade::Existed;  // the base itself
  const std::string full = walk.full();
  if (CreateDirectoryA(full.c_str(), nullptr)) return DirMade::Created;
  // Whatever the reason (exists, access denied), a real directory is fine.
  return IsRealDirectory(GetFileAttributesA(full.c_str())) ? DirMade::Existed : DirMade::Failed;
}

File ContainedCreateFile(const std::string& base, const std::string& relative, unsigned) {
  if (FaultShouldFail(FaultOp::Open)) return File();
  const Walk walk = WalkTo(base, relative);
  if (!walk.usable || walk.leaf.empty()) return File();
  const std::string full = walk.full();
  FileHandle handle(CreateFileA(full.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle) return File();
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    handle.reset();
    DeleteFileA(full.c_str());
    return File();
  }
  handle.release();  // the descriptor owns it now
  std::FILE* f = _fdopen(fd, "wb");
  if (!f) {
    _close(fd);
    DeleteFileA(full.c_str());
    return File();
  }
  return File(f);
}

ReplaceOutcome ContainedReplace(const std::string& base, const std::string& relative,
                                const std::string& newName, const std::string& asideName) {
  if (FaultShouldFail(FaultOp::Rename)) return ReplaceOutcome::Unchanged;
  const Walk walk = WalkTo(base, relative);
  if (!walk.usable || walk.leaf.empty()) return ReplaceOutcome::Unchanged;
  const std::string full = walk.full();
  const std::string fresh = walk.dir + newName;
  const std::string aside = walk.dir + asideName;
  constexpr DWORD kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (CreateHardLinkA(aside.c_str(), full.c_str(), nullptr)) {
    if (FaultShouldFail(FaultOp::Rename) || !MoveFileExA(fresh.c_str(), full.c_str(), kReplace)) {
      DeleteFileA(aside.c_str());
      return ReplaceOutcome::Unchanged;
    }
    return ReplaceOutcome::Replaced;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) return ReplaceOutcome::Unchanged;
  // No hard links here: two renames, with a short moment in which the
  // original has only its aside name.
  if (!MoveFileExA(full.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH))
    return ReplaceOutcome::Unchanged;
  if (!FaultShouldFail(FaultOp::Rename) &&
      MoveFileExA(fresh.c_str(), full.c_str(), MOVEFILE_WRITE_THROUGH))
    return ReplaceOutcome::Replaced;
  if (MoveFileExA(aside.c_str(), full.c_str(), MOVEFILE_WRITE_THROUGH))
    return ReplaceOutcome::Unchanged;
  return ReplaceOutcome::OriginalAside;
}

bool ContainedRestore(const std::string& base, const std::string& relative,
                      const std::string& asideName) {
  if (FaultShouldFail(FaultOp::Rename)) return false;
  const Walk walk = WalkTo(base, relative);
  if (!walk.usable || walk.leaf.empty()) return false;
  return MoveFileExA((walk.dir + asideName).c_str(), walk.full().c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool ContainedDeleteFile(const std::string& base, const std::string& relative) {
  if (FaultShouldFail(FaultOp::Remove)) return false;
  const Walk walk = WalkTo(base, relative);
  return walk.usable && !walk.leaf.empty() && DeleteFileA(walk.full().c_str()) != 0;
}

bool ContainedRemoveDirectory(const std::string& base, const std::string& relative) {
  if (FaultShouldFail(FaultOp::Remove)) return false;
  const Walk walk = WalkTo(base, relative);
  if (!walk.usable || walk.leaf.empty()) return false;
  const std::string full = walk.full();
  return IsRealDirectory(GetFileAttributesA(full.c_str())) && RemoveDirectoryA(full.c_str()) != 0;
}

}  // namespace krv
