#include "archive/output_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/contained_path.h"
#include "platform/random.h"

namespace krv {
namespace {

constexpr char kNewMarker[] = ".~krv-new-";
constexpr char kAsideMarker[] = ".~krv-aside-";
// The longer marker and eight hex digits.
constexpr std::size_t kSideSuffix = sizeof kAsideMarker - 1 + 8;
// The write buffer of an output file.
constexpr std::size_t kOutputBufferBytes = 256 * 1024;

struct Place {
  std::string base;      // trusted, used as given
  std::string relative;  // walked without following links
};

bool HasDotComponent(const std::string& relative) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = relative.find('\\', start);
    const std::string part = relative.substr(start, end == std::string::npos ? end : end - start);
    if (part == "." || part == "..") return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

Place PlaceOf(const std::string& outputDir, const std::string& target) {
  if (target.size() > outputDir.size() && target.compare(0, outputDir.size(), outputDir) == 0) {
    std::string rest = target.substr(outputDir.size());
    if (!HasDotComponent(rest)) return {outputDir, rest};
  }
  const std::size_t slash = target.find_last_of('\\');
  if (slash == std::string::npos) return {std::string(), target};
  return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

// How many bytes of name the side names keep: the whole name when the
// longer side name fits both the name and the path limit, else cut (at a
// character boundary of UTF-8 names) so it does; 0 when even one byte does
// not fit.
std::size_t KeptNameLength(const std::string& name, std::size_t dirLength) {
  std::size_t n = name.size();
  if (n + kSideSuffix > kMaxNameLength) n = kMaxNameLength - kSideSuffix;
  if (dirLength + n + kSideSuffix > kMaxPathLength)
    n = dirLength + kSideSuffix >= kMaxPathLength ? 0 : kMaxPathLength - kSideSuffix - dirLength;
  while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return n;
}

// Data runs go to the disk in large writes. Without memory for the buffer
// the C library's own serves: the same bytes in smaller writes.
void UseLargeBuffer(File& file) { static_cast<void>(FileUseOwnBuffer(file, kOutputBufferBytes)); }

Result OpenNew(const Place& place, CreatedItem*& created, File& file) {
  file = ContainedCreateFile(place.base, place.relative, kDefaultPermissions);
  if (!file) return kResultCantCreateFile;
  const Result r = PushCreatedItem(created, place.base, place.relative, ItemKind::File);
  if (r != kResultOk) {
    FileClose(file);
    ContainedDeleteFile(place.base, place.relative);
    return r;
  }
  UseLargeBuffer(file);
  return kResultOk;
}

Result OpenReplacement(const Place& place, const NodeInfo& original, CreatedItem*& created,
                       File& file) {
  const std::size_t slash = place.relative.rfind('\\');
  const std::string dir = slash == std::string::npos ? std::string()
                                                     : place.relative.substr(0, slash + 1);
  const std::string relative = dir + original.name;
  const std::size_t kept = KeptNameLength(original.name, place.base.size() + dir.size());
  if (kept == 0) return kResultCantCreateFile;
  const std::string stem = original.name.substr(0, kept);
  for (std::uint32_t attempt = 0; attempt < 16; ++attempt) {
    std::uint32_t tag = attempt;
    if (!SecureRandomBytes(&tag, sizeof tag)) tag += attempt;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(tag));
    const std::string newName = stem + kNewMarker + hex;
    const std::string asideName = stem + kAsideMarker + hex;
    if (ContainedInspect(place.base, dir + newName).kind != NodeKind::Missing ||
        ContainedInspect(place.base, dir + asideName).kind != NodeKind::Missing)
      continue;
    file = ContainedCreateFile(place.base, dir + newName, original.permissions);
    if (!file) return kResultCantCreateFile;
    const Result r = PushReplacement(created, place.base, relative, newName, asideName);
    if (r != kResultOk) {
      FileClose(file);
      ContainedDeleteFile(place.base, dir + newName);
      return r;
    }
    UseLargeBuffer(file);
    return kResultOk;
  }
  return kResultCantCreateFile;
}

std::string NameOf(const char* full) {
  const char* slash = std::strrchr(full, '\\');
  return slash ? slash + 1 : full;
}

}  // namespace

Result OpenOutputFile(const std::string& outputDir, const std::string& target,
                      CreatedItem*& created, File& file, bool* blocked) {
  const Place place = PlaceOf(outputDir, target);
  const NodeInfo info = ContainedInspect(place.base, place.relative);
  if (blocked) *blocked = info.kind == NodeKind::Link || info.kind == NodeKind::Special;
  switch (info.kind) {
    case NodeKind::Missing:
      return OpenNew(place, created, file);
    case NodeKind::File:
      return OpenReplacement(place, info, created, file);
    case NodeKind::Directory:
    case NodeKind::Link:
    case NodeKind::Special:
    case NodeKind::ParentUnusable:
      break;
  }
  return kResultCantCreateFile;
}

Result FinishOutputFile(CreatedItem& item, File& file) {
  if (item.kind != ItemKind::PendingFile)
    return FileClose(file) ? kResultOk : kResultCantCreateFile;
  if (!FileCloseDurably(file)) return kResultCantCreateFile;
  const std::string base(item.path, item.baseLength);
  const std::string relative(item.path + item.baseLength);
  switch (ContainedReplace(base, relative, NameOf(item.newPath), NameOf(item.asidePath))) {
    case ReplaceOutcome::Replaced:
      item.kind = ItemKind::ReplacedFile;
      return kResultOk;
    case ReplaceOutcome::Unchanged:
      return kResultCantCreateFile;
    case ReplaceOutcome::OriginalAside:
      // The new content is no use any more; the rollback brings the
      // original back from its aside name.
      ContainedDeleteFile(base, std::string(item.newPath + item.baseLength));
      item.kind = ItemKind::ReplacedFile;
      return kResultCantCreateFile;
  }
  return kResultCantCreateFile;
}

}  // namespace krv
