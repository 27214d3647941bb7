// The passphrase dialog of a running krvreader.exe, seen from outside.
#include <cmath>

#include "gui_fixture.h"

namespace krv::gui {
namespace {

// A directory plus a file inside it; the CRLF content checks that the bytes come out unchanged.
const std::vector<ArchiveEntry> kSmallArchive = {{"docs\\", ""}, {"docs\\readme.txt", "hello\r\n"}};

// Every test starts with small.vxa and an empty out directory.
class PassphraseDialogGuiTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    MakeArchive("small.vxa", kSmallArchive);
    MakeDir("out");
  }
};

// One control as the dialog template places it, with position and size in dialog units.
struct ControlSpec {
  int id;
  const char* className;
  const char* text;  // null: not checked (set at run time)
  DWORD style;
  int x, y, width, height;
};

TEST_F(PassphraseDialogGuiTest, LayoutTextsStylesAndTabOrderFollowTheTemplate) {
  auto reader = Start({"small.vxa"});
  HWND dialog = WaitForPassphraseDialog(*reader);
  ASSERT_NE(dialog, nullptr);
  const DWORD dialogStyle = static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE));
  // Each style bit is checked separately, so other bits set on the dialog do not matter.
  for (DWORD bit : {DWORD(WS_POPUP), DWORD(WS_CAPTION), DWORD(WS_SYSMENU), DWORD(DS_MODALFRAME)}) {
    EXPECT_EQ(dialogStyle & bit, bit);
  }
  RECT client;
  GetClientRect(dialog, &client);
  // Client size divided by the template's 267 × 129 units gives pixels per unit. A client 401 px
  // wide gives sx ≈ 1.50, so x = 7 expects a left edge near 10.5.
  const double sx = client.right / 267.0;
  const double sy = client.bottom / 129.0;

  const DWORD base = WS_CHILD | WS_VISIBLE;
  // Listed in the order the children must appear in the z-order.
  const ControlSpec controls[] = {
      {1029, "Static", "Archive is QEL secured.  Enter the passphrase:", base | WS_GROUP | SS_LEFT, 7, 43, 175, 11},
      {1239, "Edit", nullptr, base | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE, 7, 56, 252, 28},
      {1, "Button", "&OK", base | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 152, 108, 50, 14},
      {2, "Button", "&Cancel", base | WS_TABSTOP | BS_PUSHBUTTON, 209, 108, 50, 14},
      {1021, "Button", "Hide T&yping", base | WS_GROUP | WS_TABSTOP | BS_NOTIFY | BS_AUTOCHECKBOX, 205, 43, 54, 10},
      {1003, "Static", "Note: Caps Lock is down. Passphrases are case-sensitive.", WS_CHILD | WS_GROUP | SS_LEFT, 7, 91, 252, 11},
      {0xFFFF, "Static", "Place &output inside this directory:", base | WS_GROUP | SS_LEFT, 7, 7, 252, 10},
      {2252, "Edit", "", base | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 19, 195, 14},
      {2003, "Button", "&Browse ...", base | WS_TABSTOP | BS_PUSHBUTTON, 209, 19, 50, 14},
  };
  // Walks the children from the top of the z-order, one per spec.
  HWND child = GetWindow(dialog, GW_CHILD);
  for (const ControlSpec& c : controls) {
    SCOPED_TRACE(c.id);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetDlgCtrlID(child), c.id);  // z-order is template order is tab order
    char className[64];
    GetClassNameA(child, className, sizeof className);
    EXPECT_STRCASEEQ(className, c.className);
    if (c.text) {
      // The directory field is read with EditDisplay because its text cannot be fetched across
      // processes. It must be empty here, since no directory was given.
      EXPECT_EQ(c.id == 2252 ? EditDisplay(child) : WindowText(child), c.text);
    }
    // An edit trades WS_BORDER for an edge of its own when it is created.
    const DWORD ignored = WS_VISIBLE | (lstrcmpiA(className, "Edit") == 0 ? WS_BORDER : 0);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
    // Window-style bits in the high word are compared apart from those the system changes;
    // control-specific bits in the low word must match exactly.
    EXPECT_EQ(style & 0xFFFF0000u & ~ignored, c.style & 0xFFFF0000u & ~ignored);
    EXPECT_EQ(style & 0xFFFFu, c.style & 0xFFFFu);
    // The Caps Lock note is created without WS_VISIBLE and so must be hidden.
    EXPECT_EQ(IsWindowVisible(child) != 0, (c.style & WS_VISIBLE) != 0);  // Caps Lock is off
    const RECT r = ChildRect(dialog, child);
    // The 2 px tolerance absorbs the rounding of unit-to-pixel conversion.
    EXPECT_NEAR(r.left, c.x * sx, 2.0);
    EXPECT_NEAR(r.top, c.y * sy, 2.0);
    EXPECT_NEAR(r.right - r.left, c.width * sx, 2.0);
    EXPECT_NEAR(r.bottom - r.top, c.height * sy, 2.0);
    child = GetWindow(child, GW_HWNDNEXT);
  }
  // Hide Typing starts checked.
  EXPECT_EQ(SendDlgItemMessageA(dialog, 1021, BM_GETCHECK, 0, 0), BST_CHECKED);

  ClickButton(dialog, IDCANCEL);
  // Cancel ends the process with -11987, and nothing is extracted into out or into the work
  // directory.
  EXPECT_EQ(reader->WaitForExit(), -11987);
  EXPECT_TRUE(List("out").empty());
  EXPECT_FALSE(Exists("docs"));
}

TEST_F(PassphraseDialogGuiTest, FieldMasksTypingAndRefusesEverythingButAppendAndBackspace) {
  auto reader = Start({"small.vxa"});
  HWND dialog = WaitForPassphraseDialog(*reader);
  ASSERT_NE(dialog, nullptr);
  HWND field = GetDlgItem(dialog, 1239);

  TypeChars(field, "abc");
  const std::string blanks = EditDisplay(field);
  // Each typed character shows as one to four blanks, so three characters give 3 to 12 characters
  // of display, all spaces.
  EXPECT_GE(blanks.size(), 3u);
  EXPECT_LE(blanks.size(), 12u);
  EXPECT_EQ(blanks.find_first_not_of(' '), std::string::npos);
  TakeScreenshot("dialog-hidden-typing");

  // Neither controls, the clipboard nor caret moves get in.
  TypeChars(field, "\t\r\n\x1b\x16");
  // The clipboard messages are sent straight to the field rather than as keystrokes.
  for (UINT m : {WM_PASTE, WM_CUT, WM_COPY, WM_CLEAR}) SendMessageA(field, m, 0, 0);
  for (WPARAM key : {VK_HOME, VK_LEFT, VK_UP}) SendMessageA(field, WM_KEYDOWN, key, 1);
  SendMessageA(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  SendMessageA(field, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  // Even an explicit EM_SETSEL must leave the caret collapsed at the end of the blanks.
  SendMessageA(field, EM_SETSEL, 0, 0);
  EXPECT_EQ(EditDisplay(field), blanks);
  int start = -1, end = -1;
  EditSelection(field, start, end);
  EXPECT_EQ(start, static_cast<int>(blanks.size()));
  EXPECT_EQ(end, static_cast<int>(blanks.size()));
  char text[64] = "x";
  // WM_GETTEXT returns 0: the field hands no text out even within the right process.
  EXPECT_EQ(SendMessageA(field, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 0);

  // Hide Typing off shows the letters with the caret after them; on again
  // gives the same blanks.
  SendDlgItemMessageA(dialog, 1021, BM_SETCHECK, BST_UNCHECKED, 0);
  // The check state is set first and the click posted after it, so the reader sees the new state
  // when it handles BN_CLICKED.
  ClickButton(dialog, 1021);
  // The click is posted, so the test polls until the display switches to the letters.
  ASSERT_TRUE(WaitUntil([&] { return EditDisplay(field) == "abc"; }));
  EditSelection(field, start, end);
  EXPECT_EQ(start, 3);
  // With the letters shown, one backspace removes exactly the last letter.
  SendMessageA(field, WM_CHAR, '\b', 1);
  EXPECT_EQ(EditDisplay(field), "ab");
  TypeChars(field, "c");
  // Re-checking Hide Typing must bring back exactly the blanks seen before.
  SendDlgItemMessageA(dialog, 1021, BM_SETCHECK, BST_CHECKED, 0);
  ClickButton(dialog, 1021);
  ASSERT_TRUE(WaitUntil([&] { return EditDisplay(field) == blanks; }));

  // Backspace takes exactly one character's blanks.
  SendMessageA(field, WM_CHAR, '\b', 1);
  // One backspace drops one character's blanks (1 to 4). Two more empty the three-character field,
  // and a fourth on the empty field changes nothing.
  const int removed = static_cast<int>(blanks.size()) - EditLength(field);
  EXPECT_GE(removed, 1);
  EXPECT_LE(removed, 4);
  SendMessageA(field, WM_CHAR, '\b', 1);
  SendMessageA(field, WM_CHAR, '\b', 1);
  EXPECT_EQ(EditLength(field), 0);
  SendMessageA(field, WM_CHAR, '\b', 1);
  EXPECT_EQ(EditLength(field), 0);

  // 255 characters at most.
  SendDlgItemMessageA(dialog, 1021, BM_SETCHECK, BST_UNCHECKED, 0);
  ClickButton(dialog, 1021);
  // 254 'q' plus "WZ" is 256 characters: W is the 255th and must be accepted, Z the 256th and must
  // be refused.
  TypeChars(field, std::string(254, 'q') + "WZ");
  const std::string full = EditDisplay(field);
  EXPECT_NE(full.find('W'), std::string::npos);
  EXPECT_EQ(full.find('Z'), std::string::npos);

  ClickButton(dialog, IDCANCEL);
  EXPECT_EQ(reader->WaitForExit(), -11987);
}

TEST_F(PassphraseDialogGuiTest, CapsLockNoteFollowsCapsLock) {
  auto reader = Start({"small.vxa"});
  HWND dialog = WaitForPassphraseDialog(*reader);
  ASSERT_NE(dialog, nullptr);
  // Caps Lock is switched off first so the note starts hidden.
  ResetCapsLock(dialog);
  HWND note = GetDlgItem(dialog, 1003);
  EXPECT_FALSE(IsWindowVisible(note));
  // PressKey goes through the input queue, so the dialog must be in the foreground to receive it.
  SetForegroundWindow(dialog);
  TypeChars(GetDlgItem(dialog, 1239), "pw");
  PressKey(VK_CAPITAL);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(note) != 0; }));
  TakeScreenshot("dialog-caps-lock");
  // The second press turns Caps Lock off again, so it is left as it was found.
  PressKey(VK_CAPITAL);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(note) == 0; }));
  ClickButton(dialog, IDCANCEL);
  EXPECT_EQ(reader->WaitForExit(), -11987);
}

TEST_F(PassphraseDialogGuiTest, WrongPassphraseShakesAndNotesThenTheRightOneExtracts) {
  auto reader = Start({"small.vxa"});
  HWND dialog = WaitForPassphraseDialog(*reader, Path("out"));
  ASSERT_NE(dialog, nullptr);
  RECT home;
  GetWindowRect(dialog, &home);
  HWND prompt = GetDlgItem(dialog, 1029);
  HWND field = GetDlgItem(dialog, 1239);

  EnterPassphrase(dialog, "wrong");
  // A wrong passphrase changes the prompt text and empties the field.
  ASSERT_TRUE(WaitUntil([&] { return WindowText(prompt) == "Wrong passphrase. Please try again:"; }));
  EXPECT_EQ(EditLength(field), 0);
  // A second wrong try in the middle of the shake does not restart it.
  EnterPassphrase(dialog, "Open sesame");
  // 700 ms lets the shake finish; the window must then be back at its first position.
  Sleep(700);
  RECT now;
  GetWindowRect(dialog, &now);
  EXPECT_EQ(now.left, home.left);
  EXPECT_EQ(now.top, home.top);
  EXPECT_EQ(EditLength(field), 0);
  TakeScreenshot("dialog-wrong-passphrase");

  EnterPassphrase(dialog, kPassphrase);
  EXPECT_EQ(reader->WaitForExit(), 0);
  EXPECT_EQ(ReadFile("out\\docs\\readme.txt"), "hello\r\n");
}

TEST_F(PassphraseDialogGuiTest, InvalidDirectoryIsRefusedBeforeThePassphraseIsChecked) {
  WriteFile("plain.txt", "not a directory");
  auto reader = Start({"small.vxa"});
  // One reader process serves all three cases: after each refusal the same dialog stays open and
  // is found again.
  for (const std::string& dir : {Path("missing"), Path("plain.txt"), std::string()}) {
    SCOPED_TRACE(dir);
    HWND dialog = WaitForPassphraseDialog(*reader);
    ASSERT_NE(dialog, nullptr);
    SetDlgItemTextA(dialog, 2252, dir.c_str());
    EnterPassphrase(dialog, kPassphrase);
    // The passphrase field is cleared but the prompt keeps its first text, which shows that the
    // passphrase was never checked.
    AnswerBox(*reader, "QELsda", "Invalid output directory specified");
    EXPECT_EQ(EditLength(GetDlgItem(dialog, 1239)), 0);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, 1029)), "Archive is QEL secured.  Enter the passphrase:");
  }
  // A relative name of an existing directory is taken as typed.
  HWND dialog = WaitForPassphraseDialog(*reader, "out");
  EnterPassphrase(dialog, kPassphrase);
  EXPECT_EQ(reader->WaitForExit(), 0);
  EXPECT_EQ(ReadFile("out\\docs\\readme.txt"), "hello\r\n");
}

TEST_F(PassphraseDialogGuiTest, CancelledBrowseBringsBackTheDirectoryOfTheLastConfirm) {
  auto reader = Start({"small.vxa"});
  // A short relative name: the test reads the field back through EM_GETLINE.
  HWND dialog = WaitForPassphraseDialog(*reader, "no such folder");
  ASSERT_NE(dialog, nullptr);
  EnterPassphrase(dialog, kPassphrase);  // reads the field into the buffer
  AnswerBox(*reader, "QELsda", "Invalid output directory specified");
  // The field now shows "typed since", which differs from the name read in at the failed confirm.
  HWND field = GetDlgItem(dialog, 2252);
  SetDlgItemTextA(dialog, 2252, "typed since");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The dialog is disabled while a box or the browser is up, so enabled means nothing modal is
    // left.
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(dialog) != 0; }));  // no box left
    ClickButton(dialog, 2003);
    // The dialog turning disabled is the sign that the folder browser has opened.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(dialog); }, 15000)) << "no folder browser";
    HWND browser = reader->WaitForAnyDialog(dialog);
    ASSERT_NE(browser, nullptr) << "no folder browser";
    // The browser must be owned by the passphrase dialog.
    EXPECT_EQ(GetWindow(browser, GW_OWNER), dialog);
    Sleep(300);  // let the browser finish setting up before it is answered
    CancelFileDialog(browser);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(browser); }));
    // Each cancelled browse puts back the name read at the last confirm, not the later typed text.
    EXPECT_TRUE(WaitUntil([&] { return EditDisplay(field) == "no such folder"; }))
        << EditDisplay(field);
  }
  ClickButton(dialog, IDCANCEL);
  EXPECT_EQ(reader->WaitForExit(), -11987);
}

TEST_F(PassphraseDialogGuiTest, CloseBoxCancelsAfterWrongAttempts) {
  // The directory is also given on the command line, and the dialog field is filled with it too.
  auto reader = Start({"small.vxa", Path("out")});
  HWND dialog = WaitForPassphraseDialog(*reader, Path("out"));
  ASSERT_NE(dialog, nullptr);
  EnterPassphrase(dialog, "nope");
  // Polls until the prompt text changes, which shows the wrong attempt has been handled.
  ASSERT_TRUE(WaitUntil([&] { return WindowText(GetDlgItem(dialog, 1029)) != "Archive is QEL secured.  Enter the passphrase:"; }));
  // Posts the same SC_CLOSE the title bar's close box would send.
  PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(reader->WaitForExit(), -11987);
  // The close box must not extract anything.
  EXPECT_TRUE(List("out").empty());
}

}  // namespace
}  // namespace krv::gui
