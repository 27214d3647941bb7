// The progress window of a long extraction and its Cancel button.
#include "gui_fixture.h"

#include <commctrl.h>

namespace krv::gui {
namespace {

constexpr char kProgressClass[] = "KrvProgressWindow";

// Incompressible data, so that the payload is as large as the files.
std::string NoiseBytes(std::size_t size, std::uint32_t seed) {
  std::string data(size, '\0');
  for (char& c : data) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return data;
}

using ProgressWindowGuiTest = GuiTest;

TEST_F(ProgressWindowGuiTest, LongExtractionShowsProgressAndCancelRollsBack) {
  MakeDir("out");
  WriteFile("out\\keep.txt", "was here before");
  // The save prompt for keep.txt holds the extraction for over a second, as
  // a user would; the data after it keeps the extraction going a while.
  std::vector<ArchiveEntry> entries = {{"keep.txt", "new"}, {"big\\", ""}};
  for (int i = 0; i < 6; ++i) {
    entries.push_back({"big\\part" + std::to_string(i) + ".bin", NoiseBytes(16u << 20, i + 1)});
  }
  MakeArchive("big.vxa", entries, "", 0);

  auto reader = Start({"--passphrase", kPassphrase, "big.vxa", Path("out")});
  HWND prompt = reader->WaitForWindow("Save output file");
  ASSERT_NE(prompt, nullptr);
  Sleep(1500);
  EXPECT_EQ(reader->WaitForWindow(nullptr, kProgressClass, 0), nullptr);
  AnswerFileDialog(prompt, Path("out\\renamed.txt"));
  HWND progress = reader->WaitForWindow(nullptr, kProgressClass, 10000);
  ASSERT_NE(progress, nullptr) << "no progress window";
  HWND bar = FindWindowExA(progress, nullptr, "msctls_progress32", nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetWindow(progress, GW_OWNER) != nullptr, true);  // the hidden main window
  ClickButton(progress, IDCANCEL);
  AnswerBox(*reader, kErrorCaption, "Error decrypting file(s)\n");
  EXPECT_EQ(reader->WaitForExit(), -11987);
  EXPECT_EQ(List("out"), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(ReadFile("out\\keep.txt"), "was here before");
}

TEST_F(ProgressWindowGuiTest, ShortExtractionShowsNoProgressWindow) {
  MakeDir("out");
  MakeArchive("small.vxa", {{"a.txt", "a"}});
  auto reader = Start({"--passphrase", kPassphrase, "small.vxa", Path("out")});
  bool seen = false;
  while (reader->Running()) {
    seen = seen || reader->WaitForWindow(nullptr, kProgressClass, 0) != nullptr;
    Sleep(10);
  }
  EXPECT_FALSE(seen);
  EXPECT_EQ(reader->WaitForExit(), 0);
  EXPECT_EQ(ReadFile("out\\a.txt"), "a");
}

}  // namespace
}  // namespace krv::gui
