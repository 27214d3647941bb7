// The progress window of a long extraction and its Cancel button.
#include "gui_fixture.h"

#include <commctrl.h>

#include <algorithm>

namespace krv::gui {
namespace {

constexpr char kProgressCaption[] = "Orvane Server Archive Reader - Extracting";
constexpr char kSaveCaption[] = "Save output file";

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
  // The run is held at two save prompts instead of being timed: the user
  // takes over a second at the first, so the window is due and the data
  // after it brings it up; the second holds the run while the window is
  // looked at and cancelled.
  MakeDir("out");
  WriteFile("out\\keep.txt", "was here before");
  WriteFile("out\\hold.txt", "held here before");
  MakeArchive("big.vxa",
              {{"keep.txt", "new"},
               {"big\\", ""},
               {"big\\part0.bin", NoiseBytes(1u << 20, 1)},
               {"hold.txt", "new too"},
               {"big\\part1.bin", NoiseBytes(1u << 20, 2)}},
              "", 0);

  auto reader = Start({"--passphrase", kPassphrase, "big.vxa", Path("out")});
  HWND prompt = reader->WaitForWindow(kSaveCaption);
  ASSERT_NE(prompt, nullptr);
  Sleep(1500);
  EXPECT_EQ(reader->WaitForWindow(kProgressCaption, kDialogClass, 0), nullptr);
  AnswerFileDialog(prompt, Path("out\\renamed.txt"));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(prompt); }));

  HWND second = reader->WaitForWindow(kSaveCaption);
  ASSERT_NE(second, nullptr);
  HWND progress = reader->WaitForWindow(kProgressCaption, kDialogClass, 0);
  ASSERT_NE(progress, nullptr) << "no progress window";
  EXPECT_NE(GetWindow(progress, GW_OWNER), nullptr);  // the hidden main window
  HWND bar = FindWindowExA(progress, nullptr, "msctls_progress32", nullptr);
  ASSERT_NE(bar, nullptr);
  const LRESULT position = SendMessageA(bar, PBM_GETPOS, 0, 0);
  EXPECT_GT(position, 0);
  EXPECT_LT(position, 1000);

  SetWindowPos(second, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  TakeScreenshot("progress-window");  // the prompt moved aside, to look at the window

  // Cancel is taken at once (the button greys out); the run stops at its
  // next step once the prompt is answered.
  HWND cancel = GetDlgItem(progress, IDCANCEL);
  ClickButton(progress, IDCANCEL);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(cancel); }));
  AnswerFileDialog(second, Path("out\\held.txt"));

  HWND box = reader->WaitForWindow(kErrorCaption);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(reader->WaitForWindow(kProgressCaption, kDialogClass, 0), nullptr);  // gone before the box
  EXPECT_EQ(MessageBoxText(box), "Error decrypting file(s)\n");
  // The box takes the keyboard: it is the foreground and active window and
  // its button has the focus, so a real Return closes it.
  GUITHREADINFO gui = {};
  gui.cbSize = sizeof gui;
  ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &gui));
  EXPECT_EQ(GetForegroundWindow(), box);
  EXPECT_EQ(gui.hwndActive, box);
  EXPECT_EQ(gui.hwndFocus, GetDlgItem(box, IDOK));
  ASSERT_TRUE(PressRealKey(box, "Return")) << "xdotool missing";
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 5000)) << "Return did not reach the box";
  if (IsWindow(box)) ClickButton(box, IDOK);
  EXPECT_EQ(reader->WaitForExit(), -11987);
  std::vector<std::string> left = List("out");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"hold.txt", "keep.txt"}));
  EXPECT_EQ(ReadFile("out\\keep.txt"), "was here before");
  EXPECT_EQ(ReadFile("out\\hold.txt"), "held here before");
}

TEST_F(ProgressWindowGuiTest, ShortExtractionShowsNoProgressWindow) {
  MakeDir("out");
  MakeArchive("small.vxa", {{"a.txt", "a"}});
  auto reader = Start({"--passphrase", kPassphrase, "small.vxa", Path("out")});
  bool seen = false;
  while (reader->Running()) {
    seen = seen || reader->WaitForWindow(kProgressCaption, kDialogClass, 0) != nullptr;
    Sleep(10);
  }
  EXPECT_FALSE(seen);
  EXPECT_EQ(reader->WaitForExit(), 0);
  EXPECT_EQ(ReadFile("out\\a.txt"), "a");
}

}  // namespace
}  // namespace krv::gui
