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
  std::vector<ArchiveEntry> entries = {{"big\\", ""}};
  for (int i = 0; i < 6; ++i) {
    entries.push_back({"big\\part" + std::to_string(i) + ".bin", NoiseBytes(16u << 20, i + 1)});
  }
  MakeArchive("big.vxa", entries);

  auto reader = Start({"--passphrase", kPassphrase, "big.vxa", Path("out")});
  HWND progress = reader->WaitForWindow(nullptr, kProgressClass, 60000);
  ASSERT_NE(progress, nullptr) << "no progress window";
  HWND bar = FindWindowExA(progress, nullptr, "msctls_progress32", nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetWindow(progress, GW_OWNER) != nullptr, true);  // the hidden main window
  EXPECT_TRUE(WaitUntil([&] { return SendMessageA(bar, PBM_GETPOS, 0, 0) > 0; }));
  TakeScreenshot("progress");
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
