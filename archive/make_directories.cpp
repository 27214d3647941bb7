#include "archive/make_directories.h"

#include "platform/file_system.h"

namespace krv {

Result MakeDirectories(const std::string& base, const std::string& relative,
                       CreatedItem*& created) {
  std::string current = base;
  if (!current.empty() && current.back() == '\\') current.pop_back();
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('\\', start);
    if (end == std::string::npos) end = relative.size();
    if (end > start) {
      current += '\\';
      current.append(relative, start, end - start);
      switch (FsMakeDirectory(current)) {
        case MakeDirResult::Created:
          if (PushCreatedItem(created, current, true) != kResultOk) {
            FsRemoveDirectory(current);
            return kResultOutOfMemory;
          }
          break;
        case MakeDirResult::AlreadyExists:
        case MakeDirResult::AccessDenied:
          break;
        case MakeDirResult::Failed:
          return kResultCantCreateFile;
      }
    }
    start = end + 1;
  }
  return kResultOk;
}

}  // namespace krv
