/*
 * Walks the relative path one backslash-separated component at a time and creates each prefix
 * below base in turn. It records only the directories it created, so a later rollback removes just
 * those.
 */
#include "archive/make_directories.h"

#include "platform/contained_path.h"

namespace krv {

Result MakeDirectories(const std::string& base, const std::string& relative,
                       CreatedItem*& created, std::string& failed) {
  std::string current;
  std::size_t start = 0;
  // The <= lets the component after the last backslash be handled: for a\b the prefixes are a,
  // then a\b, and then start reaches 4, past the size of 3.
  while (start <= relative.size()) {
    std::size_t end = relative.find('\\', start);
    if (end == std::string::npos) end = relative.size();
    if (end > start) {
      if (!current.empty()) current += '\\';
      current.append(relative, start, end - start);
      switch (ContainedMakeDirectory(base, current)) {
        case DirMade::Created:
          if (PushCreatedItem(created, base, current, ItemKind::Directory) != kResultOk) {
            ContainedRemoveDirectory(base, current);
            failed = base + current;
            return kResultOutOfMemory;
          }
          break;
        case DirMade::Existed:
          break;
        case DirMade::Failed:
          failed = base + current;
          return kResultCantCreateFile;
      }
    }
    start = end + 1;
  }
  return kResultOk;
}

}  // namespace krv
