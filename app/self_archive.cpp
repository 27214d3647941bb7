/*
 * Reports whether the running executable ends in a loadable archive trailer, naming it as the
 * archive only then.
 */
#include "app/self_archive.h"

#include "archive/trailer.h"
#include "platform/own_executable.h"

namespace krv {

bool FindSelfArchive(std::string& archivePath) {
  std::string self;
  if (!OwnExecutablePath(self)) return false;
  ArchiveTrailer trailer;
  if (LoadTrailer(self, trailer) != TrailerLoad::Loaded) return false;
  archivePath = self;
  return true;
}

}  // namespace krv
