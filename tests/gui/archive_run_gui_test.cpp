// The GUI paths of a whole run: the archive chooser, the save-as prompt for
// existing files, the error boxes, a self-decrypting archive and the
// progress window.
#include "gui_fixture.h"

namespace krv::gui {
namespace {

// The exact caption that WaitForWindow compares against to find the reader's open-archive chooser.
constexpr char kChooserCaption[] = "Select an Orvane Server Archive to decrypt";
constexpr char kSaveCaption[] = "Save output file";

using ArchiveRunGuiTest = GuiTest;

// Without arguments the reader opens the chooser first. Cancelling it must end the process with 0,
// and no further dialog may show up within 200 ms.
TEST_F(ArchiveRunGuiTest, ChooserOpensWithoutAnArchiveAndCancelEndsWithZero) {
  auto reader = Start({});
  HWND chooser = reader->WaitForWindow(kChooserCaption);
  ASSERT_NE(chooser, nullptr);
  CancelFileDialog(chooser);
  EXPECT_EQ(reader->WaitForExit(), 0);
  EXPECT_EQ(reader->WaitForAnyDialog(nullptr, 200), nullptr);
}

TEST_F(ArchiveRunGuiTest, ChosenArchiveLeadsToThePassphraseDialog) {
  MakeArchive("picked.vxa", {{"one.txt", "1"}});
  MakeDir("out");
  auto reader = Start({});
  HWND chooser = reader->WaitForWindow(kChooserCaption);
  ASSERT_NE(chooser, nullptr);
  // A name that does not exist is refused by the chooser itself.
  AnswerFileDialog(chooser, Path("absent.vxa"));
  // The chooser itself is excluded, so only the box it raises for the absent name can match.
  HWND refusal = reader->WaitForAnyDialog(chooser, 5000);
  ASSERT_NE(refusal, nullptr);
  ClickButton(refusal, IDOK);
  // The chooser is answered again only once the refusal box is gone, so the second answer goes to
  // the chooser and not to the box.
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(refusal); }));
  AnswerFileDialog(chooser, Path("picked.vxa"));
  HWND dialog = WaitForPassphraseDialog(*reader, Path("out"));
  ASSERT_NE(dialog, nullptr);
  EnterPassphrase(dialog, kPassphrase);
  EXPECT_EQ(reader->WaitForExit(), 0);
  EXPECT_EQ(ReadFile("out\\one.txt"), "1");
}

// out\report.txt exists before the run, and the archive's middle entry has the same name, so the
// reader stops on the save prompt for that entry. Each test answers prompt_ in its own way.
class ExistingFileGuiTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    MakeArchive("a.vxa", {{"first.txt", "first"}, {"report.txt", "new report"}, {"last.txt", "last"}});
    MakeDir("out");
    WriteFile("out\\report.txt", "old report");
    // Giving the passphrase and directory on the command line skips the passphrase dialog, so the
    // first window to appear is the save prompt.
    reader_ = Start({"--passphrase", kPassphrase, "a.vxa", Path("out")});
    prompt_ = reader_->WaitForWindow(kSaveCaption);
    ASSERT_NE(prompt_, nullptr);
  }
  std::unique_ptr<ReaderProcess> reader_;
  HWND prompt_ = nullptr;
};

TEST_F(ExistingFileGuiTest, AnotherNameIsWrittenInsteadWithTheExtensionKept) {
  AnswerFileDialog(prompt_, Path("out\\renamed"));
  EXPECT_EQ(reader_->WaitForExit(), 0);
  EXPECT_EQ(ReadFile("out\\renamed.txt"), "new report");
  EXPECT_EQ(ReadFile("out\\report.txt"), "old report");
  EXPECT_EQ(ReadFile("out\\last.txt"), "last");
}

TEST_F(ExistingFileGuiTest, KeepingTheNameAsksAndOverwritesOnConfirm) {
  AnswerFileDialog(prompt_, Path("out\\report.txt"));
  // Declining the question brings the save dialog back.
  AnswerBox(*reader_, "File exists. Overwrite it?", Path("out\\report.txt"), IDCANCEL);
  HWND again = reader_->WaitForWindow(kSaveCaption);
  ASSERT_NE(again, nullptr);
  // The same file in upper case still draws the overwrite question. The count of 3 shows no second
  // report file was created next to the first.
  AnswerFileDialog(again, Path("out\\REPORT.TXT"));
  AnswerBox(*reader_, "File exists. Overwrite it?", Path("out\\REPORT.TXT"), IDOK);
  EXPECT_EQ(reader_->WaitForExit(), 0);
  EXPECT_EQ(ReadFile("out\\report.txt"), "new report");
  EXPECT_EQ(List("out").size(), 3u);
}

// Cancelling the prompt ends the run with an error box and -11987. first.txt, already written by
// then, is removed, and only the old report is left.
TEST_F(ExistingFileGuiTest, CancelRollsEverythingBack) {
  CancelFileDialog(prompt_);
  AnswerBox(*reader_, kErrorCaption, "Error decrypting file(s)\n");
  EXPECT_EQ(reader_->WaitForExit(), -11987);
  EXPECT_EQ(ReadFile("out\\report.txt"), "old report");
  EXPECT_EQ(List("out"), std::vector<std::string>{"report.txt"});
}

TEST_F(ExistingFileGuiTest, OverlongNameWithTheExtensionIsRefusedAndAskedAgain) {
  // 259 characters with another extension; keeping ".txt" would need 263.
  // (A name without extension gets ".txt" from the save dialog itself.)
  const std::string base = Path("out\\");
  // The whole name is exactly 259 characters: with a 30-character base, 225 'n' follow, then
  // ".doc".
  const std::string name = base + std::string(259 - base.size() - 4, 'n') + ".doc";
  AnswerFileDialog(prompt_, name);
  // The refused name raises a box, and after it is dismissed the save prompt opens again.
  HWND box = reader_->WaitForWindow("Could not write to file!");
  ASSERT_NE(box, nullptr);
  ClickButton(box, IDOK);
  HWND again = reader_->WaitForWindow(kSaveCaption);
  ASSERT_NE(again, nullptr);
  AnswerFileDialog(again, Path("out\\short"));
  EXPECT_EQ(reader_->WaitForExit(), 0);
  EXPECT_EQ(ReadFile("out\\short.txt"), "new report");
}

// Two runs on one archive. A wrong passphrase fails at once with its own box and code. With the
// right one, the 259-character entry name fails to decode after ok.txt, and out is left empty
// afterwards.
TEST_F(ArchiveRunGuiTest, ErrorBoxesNameTheirFailures) {
  MakeDir("out");
  MakeArchive("a.vxa", {{"ok.txt", "fine"}, {std::string(255, 'x') + ".txt", "too long"}});
  {
    auto reader = Start({"--passphrase", "not it", "a.vxa", Path("out")});
    AnswerBox(*reader, kErrorCaption, "Error: Bad passphrase.\n");
    EXPECT_EQ(reader->WaitForExit(), -11500);
  }
  {
    auto reader = Start({"--passphrase", kPassphrase, "a.vxa", Path("out")});
    AnswerBox(*reader, kErrorCaption, "Error decoding file " + std::string(255, 'x') + ".txt\n");
    AnswerBox(*reader, kErrorCaption, "Error decrypting file(s)\n");
    EXPECT_EQ(reader->WaitForExit(), -11998);
    EXPECT_TRUE(List("out").empty());
  }
}

// The reader executable is copied as the stub, so the archive is appended to a runnable reader.
// Started without arguments as selfopen.exe, it goes straight to the passphrase dialog for its own
// contents.
TEST_F(ArchiveRunGuiTest, SelfDecryptingArchiveOpensItselfWithoutArguments) {
  WriteFile("stub.exe", "");
  ASSERT_TRUE(CopyFileA(ReaderExe().c_str(), Path("stub.exe").c_str(), FALSE));
  MakeArchive("selfopen.exe", {{"inside.txt", "from the sda"}}, "stub.exe");
  MakeDir("out");
  auto reader = Start({}, Path("selfopen.exe"));
  HWND dialog = WaitForPassphraseDialog(*reader, Path("out"));
  ASSERT_NE(dialog, nullptr);
  EnterPassphrase(dialog, kPassphrase);
  EXPECT_EQ(reader->WaitForExit(), 0);
  EXPECT_EQ(ReadFile("out\\inside.txt"), "from the sda");
}

}  // namespace
}  // namespace krv::gui
