// Per-test work directory, archives made with the writer, and the reader
// started in it.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui_driver.h"
#include "tools/archive_writer.h"

namespace krv::gui {

constexpr char kPassphrase[] = "open sesame";

struct ArchiveEntry {
  std::string path;  // ends in '\' for a directory
  std::string data;
};

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Windows form of a path below the test's work directory.
  std::string Path(const std::string& relative) const { return work_ + "\\" + relative; }
  void MakeDir(const std::string& relative) const;
  void WriteFile(const std::string& relative, const std::string& data) const;
  bool Exists(const std::string& relative) const;
  std::string ReadFile(const std::string& relative) const;
  // Names directly inside a directory of the work tree.
  std::vector<std::string> List(const std::string& relative) const;

  // Writes an archive of the entries under `relative`; stub bytes in front
  // make a self-decrypting archive.
  void MakeArchive(const std::string& relative, const std::vector<ArchiveEntry>& entries,
                   const std::string& stubFile = "", int level = 6) const;

  std::unique_ptr<ReaderProcess> Start(const std::vector<std::string>& args,
                                       const std::string& exe = ReaderExe()) const;
  static std::string ReaderExe();

  // Waits for the passphrase dialog; fills in the directory field.
  HWND WaitForPassphraseDialog(ReaderProcess& reader, const std::string& outputDir = "") const;
  // Types into the dialog's field and presses OK.
  void EnterPassphrase(HWND dialog, const std::string& passphrase) const;
  // Waits for a box of the process with this caption, checks its text and
  // presses `button`.
  void AnswerBox(ReaderProcess& reader, const char* caption, const std::string& expectedText,
                 int button = IDOK) const;

  std::string work_;
};

}  // namespace krv::gui
