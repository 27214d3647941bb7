#include "archive/output_file.h"

#include <cstdint>
#include <cstdio>

#include "platform/random.h"

namespace krv {
namespace {

// A fresh name next to target that nothing in an archive is likely to use.
bool MoveAside(const std::string& target, std::string& aside) {
  const std::size_t slash = target.find_last_of("\\/");
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  for (std::uint32_t attempt = 0; attempt < 16; ++attempt) {
    std::uint32_t tag = attempt;
    if (!SecureRandomBytes(&tag, sizeof tag)) tag += attempt;
    char name[24];
    std::snprintf(name, sizeof name, "~krv%08lx.tmp", static_cast<unsigned long>(tag));
    aside = dir + name;
    if (!PathExists(aside)) return FsRenameFile(target, aside);
  }
  return false;
}

}  // namespace

Result OpenOutputFile(const std::string& target, CreatedItem*& created, File& file) {
  std::string aside;
  const bool replacing = PathExists(target) && !IsDirectory(target);
  if (replacing && !MoveAside(target, aside)) return kResultCantCreateFile;

  file = FileOpen(target, "wb");
  if (!file) {
    if (replacing) FsRenameFile(aside, target);
    return kResultCantCreateFile;
  }
  const Result r = replacing ? PushReplacedFile(created, target, aside)
                             : PushCreatedItem(created, target, false);
  if (r != kResultOk) {
    FileClose(file);
    FsDeleteFile(target);
    if (replacing) FsRenameFile(aside, target);
  }
  return r;
}

}  // namespace krv
