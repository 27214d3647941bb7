// POSIX side of the contained paths: every component below the base is
// opened relative to its parent's descriptor with O_NOFOLLOW, so a link put
// in the way at any moment makes the operation fail instead of leading out.
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/contained_path.h"
#include "platform/fault_injection.h"

namespace krv {
namespace {

// Owns one descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The parent directory of the last component, opened without following any
// link below the base, and that component's name. Empty when a component on
// the way is unusable; `leaf` is empty for an empty path (the base itself).
Fd OpenParent(const std::string& base, const std::string& relative, std::string& leaf) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : relative + '\\') {
    if (c == '\\' || c == '/') {
      if (part == "..") return Fd();
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  std::string nativeBase = base.empty() ? std::string(".") : base;
  for (char& c : nativeBase)
    if (c == '\\') c = '/';
  Fd dir(::open(nativeBase.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  leaf.clear();
  if (parts.empty()) return dir;
  leaf = parts.back();
  for (std::size_t i = 0; dir && i + 1 < parts.size(); ++i)
    dir = Fd(::openat(dir.get(), parts[i].c_str(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return dir;
}

}  // namespace

NodeInfo ContainedInspect(const std::string& base, const std::string& relative) {
  NodeInfo info;
  std::string leaf;
  const Fd dir = OpenParent(base, relative, leaf);
  info.name = leaf;
  if (!dir) {
    info.kind = NodeKind::ParentUnusable;
    return info;
  }
  if (leaf.empty()) {
    info.kind = NodeKind::Directory;
    return info;
  }
  struct stat st;
  if (::fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    info.kind = errno == ENOENT ? NodeKind::Missing : NodeKind::ParentUnusable;
    return info;
  }
  if (S_ISLNK(st.st_mode)) {
    info.kind = NodeKind::Link;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = NodeKind::Directory;
  } else if (S_ISREG(st.st_mode)) {
    info.kind = NodeKind::File;
    info.permissions = st.st_mode & 07777;
  } else {
    info.kind = NodeKind::Special;
  }
  return info;
}

DirMade ContainedMakeDirectory(const std::string& base, const std::string& relative) {
  if (FaultShouldFail(FaultOp::MakeDir)) return DirMade::Failed;
  std::string leaf;
  const Fd dir = OpenParent(base, relative, leaf);
  if (!dir) return DirMade::Failed;
  if (leaf.empty()) return DirMade::Existed;  // the base itself
  if (::mkdirat(dir.get(), leaf.c_str(), 0777) == 0) return DirMade::Created;
  // Whatever the reason (exists, access denied), a real directory is fine.
  struct stat st;
  if (::fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
    return DirMade::Existed;
  return DirMade::Failed;
}

File ContainedCreateFile(const std::string& base, const std::string& relative,
                         unsigned permissions) {
  if (FaultShouldFail(FaultOp::Open)) return File();
  std::string leaf;
  const Fd dir = OpenParent(base, relative, leaf);
  if (!dir || leaf.empty()) return File();
  // O_EXCL also refuses a link of that name, dangling or not, and never
  // opens a FIFO or device.
  Fd fd(::openat(dir.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 0666));
  if (!fd) return File();
  // The umask must not loosen or tighten a replaced file's bits.
  if (permissions != kDefaultPermissions && ::fchmod(fd.get(), permissions) != 0) {
    ::unlinkat(dir.get(), leaf.c_str(), 0);
    return File();
  }
  std::FILE* f = ::fdopen(fd.get(), "wb");
  if (!f) {
    ::unlinkat(dir.get(), leaf.c_str(), 0);
    return File();
  }
  fd.release();
  return File(f);
}

ReplaceOutcome ContainedReplace(const std::string& base, const std::string& relative,
                                const std::string& newName, const std::string& asideName) {
  if (FaultShouldFail(FaultOp::Rename)) return ReplaceOutcome::Unchanged;
  std::string leaf;
  const Fd dir = OpenParent(base, relative, leaf);
  if (!dir || leaf.empty()) return ReplaceOutcome::Unchanged;
  const int d = dir.get();
  if (::linkat(d, leaf.c_str(), d, asideName.c_str(), 0) == 0) {
    if (FaultShouldFail(FaultOp::Rename) || ::renameat(d, newName.c_str(), d, leaf.c_str()) != 0) {
      ::unlinkat(d, asideName.c_str(), 0);
      return ReplaceOutcome::Unchanged;
    }
    ::fsync(d);
    return ReplaceOutcome::Replaced;
  }
  if (errno == EEXIST) return ReplaceOutcome::Unchanged;
  // No hard links here: two renames, with a short moment in which the
  // original has only its aside name.
  if (::renameat2(d, leaf.c_str(), d, asideName.c_str(), RENAME_NOREPLACE) != 0)
    return ReplaceOutcome::Unchanged;
  if (!FaultShouldFail(FaultOp::Rename) &&
      ::renameat2(d, newName.c_str(), d, leaf.c_str(), RENAME_NOREPLACE) == 0) {
    ::fsync(d);
    return ReplaceOutcome::Replaced;
  }
  if (::renameat2(d, asideName.c_str(), d, leaf.c_str(), RENAME_NOREPLACE) == 0)
    return ReplaceOutcome::Unchanged;
  return ReplaceOutcome::OriginalAside;
}

bool ContainedRestore(const std::string& base, const std::string& relative,
                      const std::string& asideName) {
  if (FaultShouldFail(FaultOp::Rename)) return false;
  std::string leaf;
  const Fd dir = OpenParent(base, relative, leaf);
  if (!dir || leaf.empty()) return false;
  if (::renameat(dir.get(), asideName.c_str(), dir.get(), leaf.c_str()) != 0) return false;
  ::fsync(dir.get());
  return true;
}

bool ContainedDeleteFile(const std::string& base, const std::string& relative) {
  if (FaultShouldFail(FaultOp::Remove)) return false;
  std::string leaf;
  const Fd dir = OpenParent(base, relative, leaf);
  return dir && !leaf.empty() && ::unlinkat(dir.get(), leaf.c_str(), 0) == 0;
}

bool ContainedRemoveDirectory(const std::string& base, const std::string& relative) {
  if (FaultShouldFail(FaultOp::Remove)) return false;
  std::string leaf;
  const Fd dir = OpenParent(base, relative, leaf);
  return dir && !leaf.empty() && ::unlinkat(dir.get(), leaf.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace krv
