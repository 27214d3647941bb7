// The running program is found, and a program without an appended archive
// is not taken for one.
#include <gtest/gtest.h>

#include "app/self_archive.h"
#include "platform/file_system.h"
#include "platform/own_executable.h"

namespace krv {
namespace {

TEST(SelfArchive, PlainExecutableIsNotAnArchive) {
  std::string self;
  ASSERT_TRUE(OwnExecutablePath(self));
  EXPECT_TRUE(PathExists(self)) << self;
  EXPECT_FALSE(IsDirectory(self));
  std::string archivePath = "unchanged";
  EXPECT_FALSE(FindSelfArchive(archivePath));
  EXPECT_EQ(archivePath, "unchanged");
}

}  // namespace
}  // namespace krv
