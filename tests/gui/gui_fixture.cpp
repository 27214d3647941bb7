/*
 * Each test gets a fresh work directory, named after its suite and test, under the configured
 * root, and SetUp clears what an earlier run left there. The helpers read and write files relative
 * to it and build archives from an entry list with the archive writer. They start the reader with
 * the work directory as its current directory, and answer its passphrase dialog and message boxes
 * through the driver.
 */
#include "gui_fixture.h"

#include <cstdio>

namespace krv::gui {
namespace {

// Depth first: subdirectories recursively, files after clearing their attributes so read-only ones
// delete too, then the directory itself. Failures are ignored, and a path that does not exist
// leaves nothing to do.
void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string child = path + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

}  // namespace

void GuiTest::SetUp() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string root = WindowsPath(KRV_GUI_WORK_DIR);
  // The root may already exist, so a failure here is ignored.
  CreateDirectoryA(root.c_str(), nullptr);
  work_ = root + "\\" + info->test_suite_name() + "." + info->name();
  // Leftovers of an earlier run of the same test are removed first, so the ASSERT below fails only
  // when a fresh directory cannot be made.
  RemoveTree(work_);
  ASSERT_TRUE(CreateDirectoryA(work_.c_str(), nullptr)) << work_;
}

void GuiTest::MakeDir(const std::string& relative) const {
  ASSERT_TRUE(CreateDirectoryA(Path(relative).c_str(), nullptr));
}

void GuiTest::WriteFile(const std::string& relative, const std::string& data) const {
  std::FILE* f = std::fopen(Path(relative).c_str(), "wb");
  ASSERT_NE(f, nullptr) << relative;
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

bool GuiTest::Exists(const std::string& relative) const {
  return GetFileAttributesA(Path(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string GuiTest::ReadFile(const std::string& relative) const {
  std::string data;
  std::FILE* f = std::fopen(Path(relative).c_str(), "rb");
  // The marker makes an absent file differ from an empty one in the EXPECT_EQ comparisons.
  if (!f) return "<missing>";
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
  std::fclose(f);
  return data;
}

std::vector<std::string> GuiTest::List(const std::string& relative) const {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((Path(relative) + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

void GuiTest::MakeArchive(const std::string& relative, const std::vector<ArchiveEntry>& entries,
                          const std::string& stubFile, int level) const {
  EntryStreamBuilder stream;
  for (const ArchiveEntry& e : entries) {
    // A trailing backslash marks a directory entry and is stripped before AddDirectory: "docs\"
    // becomes "docs".
    if (!e.path.empty() && e.path.back() == '\\') {
      stream.AddDirectory(e.path.substr(0, e.path.size() - 1));
    } else {
      stream.AddFile(e.path, e.data);
    }
  }
  ArchiveWriteOptions options;
  options.passphrase = kPassphrase;
  // Every archive the fixture makes uses the same passphrase and an iteration count of 64.
  options.trailer.iterationCount = 64;
  options.level = level;
  if (!stubFile.empty()) {
    // The stub is read from the work directory, and its bytes are placed in front of the sealed
    // archive.
    const std::string stub = ReadFile(stubFile);
    options.stub.assign(stub.begin(), stub.end());
  }
  Bytes archive;
  std::string error;
  ASSERT_TRUE(SealEntryStream(stream.bytes(), options, archive, error)) << error;
  WriteFile(relative, std::string(archive.begin(), archive.end()));
}

std::string GuiTest::ReaderExe() { return WindowsPath(KRV_READER_EXE); }

std::unique_ptr<ReaderProcess> GuiTest::Start(const std::vector<std::string>& args,
                                              const std::string& exe) const {
  auto reader = std::make_unique<ReaderProcess>(exe, args, work_);
  // EXPECT rather than ASSERT, so the object is still returned when the start fails, and the
  // test's later waits then fail on their own.
  EXPECT_TRUE(reader->started()) << exe;
  return reader;
}

HWND GuiTest::WaitForPassphraseDialog(ReaderProcess& reader, const std::string& outputDir) const {
  HWND dialog = reader.WaitForWindow(kPassphraseCaption);
  EXPECT_NE(dialog, nullptr) << "no passphrase dialog";
  // The directory field is overwritten only when a directory is given; otherwise it keeps whatever
  // the reader put in it.
  if (dialog && !outputDir.empty()) SetDlgItemTextA(dialog, 2252, outputDir.c_str());
  return dialog;
}

void GuiTest::EnterPassphrase(HWND dialog, const std::string& passphrase) const {
  TypeChars(GetDlgItem(dialog, 1239), passphrase);
  ClickButton(dialog, IDOK);
}

void GuiTest::AnswerBox(ReaderProcess& reader, const char* caption,
                        const std::string& expectedText, int button) const {
  HWND box = reader.WaitForWindow(caption);
  ASSERT_NE(box, nullptr) << "no box titled " << caption;
  EXPECT_EQ(MessageBoxText(box), expectedText);
  ClickButton(box, button);
  // Waiting for the box to close keeps a following AnswerBox with the same caption from finding
  // this box again.
  WaitUntil([&] { return !IsWindow(box); });
}

}  // namespace krv::gui
