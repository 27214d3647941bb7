// The masked passphrase field, driven in-process by the messages the dialog
// manager and the keyboard would send.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "control_test_window.h"
#include "platform/fault_injection.h"
#include "ui/win32/secure_edit.h"

namespace krv {
namespace {

using test::PumpMessages;
using test::SetKeyDown;
using test::SetKeyToggled;

// The change callback fills this in: how often it ran, and which Caps Lock state the field
// reported during the latest run.
struct CallbackLog {
  int calls = 0;
  int lastCapsLock = -1;
};

void CountCall(HWND field, void* context) {
  auto* log = static_cast<CallbackLog*>(context);
  ++log->calls;
  log->lastCapsLock = SecureEditCapsLock(field);
}

class SecureEditTest : public ::testing::Test {
 protected:
  // Caps Lock is turned off before attaching because attach samples it and reports through the
  // callback, so every test starts with one call and a known state.
  void SetUp() override {
    SetKeyToggled(VK_CAPITAL, false);
    SecureEditAttach(field_, 1, CountCall, &log_);
  }
  void TearDown() override {
    SecureEditDetach(field_);
    SetKeyToggled(VK_CAPITAL, false);
    SetKeyDown(VK_SHIFT, false);
  }

  SecureEditState* State() const {
    return reinterpret_cast<SecureEditState*>(GetWindowLongPtrA(field_, GWLP_USERDATA));
  }
  // Each byte goes as its own WM_CHAR with repeat count 1; iterating over unsigned char keeps
  // bytes above 0x7F from becoming negative, sign-extended WPARAMs.
  void Type(const std::string& text) {
    for (unsigned char c : text) SendMessageA(field_, WM_CHAR, c, 1);
  }
  // What the control shows (EM_GETLINE bypasses the refused WM_GETTEXT).
  std::string Displayed() const {
    std::string all;
    const int lines = static_cast<int>(SendMessageA(field_, EM_GETLINECOUNT, 0, 0));
    for (int line = 0; line < lines; ++line) {
      // 1100 bytes hold the longest blank run, since 255 characters at up to 4 blanks each make
      // 1020. EM_GETLINE reads the buffer size from the first WORD and returns the count copied
      // without a NUL, hence the append with n.
      char buffer[1100] = {};
      *reinterpret_cast<WORD*>(buffer) = sizeof buffer - 1;
      const LRESULT n = SendMessageA(field_, EM_GETLINE, line, reinterpret_cast<LPARAM>(buffer));
      all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
  }
  int DisplayedLength() const {
    return static_cast<int>(SendMessageA(field_, WM_GETTEXTLENGTH, 0, 0));
  }
  // Each character shows as (mask & 3) + 1 blanks, so 1 to 4; for three characters the display is
  // 3 to 12 blanks long.
  int BlanksFor(int from, int to) const {
    int n = 0;
    for (int i = from; i < to; ++i) n += (State()->masks[i] & 3) + 1;
    return n;
  }
  // SecureEditCopyText returns the length and must put a NUL at buffer[n]; the check fails if the
  // terminator is missing.
  std::string Held() const {
    char buffer[kSecureEditSlots];
    const int n = SecureEditCopyText(field_, buffer);
    EXPECT_EQ(buffer[n], 0);
    return std::string(buffer, static_cast<std::size_t>(n));
  }
  // Caret (start and end of the selection) must sit at the end of the display.
  void ExpectCaretAtEnd() const {
    DWORD start = 0, end = 0;
    SendMessageA(field_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, static_cast<DWORD>(DisplayedLength()));
    EXPECT_EQ(end, static_cast<DWORD>(DisplayedLength()));
  }

  test::TestControl edit_{"EDIT", "", WS_BORDER | WS_VSCROLL | ES_MULTILINE, 10, 10, 480, 60, 1239};
  HWND field_ = edit_.get();
  CallbackLog log_;
};

TEST_F(SecureEditTest, HiddenTypingStoresMaskedCharactersAndShowsBlanksPerMask) {
  EXPECT_EQ(log_.calls, 1);  // attach samples Caps Lock and reports it
  Type("abc");
  const SecureEditState* state = State();
  ASSERT_EQ(state->length, 3);
  for (int i = 0; i < 3; ++i) {
    // Each stored byte is the character XORed with the low byte of its mask, so XORing again gives
    // back the typed character.
    EXPECT_EQ(state->maskedText[i] ^ (state->masks[i] & 0xFF), "abc"[i]);
  }
  // Slots past the length stay zero.
  for (int i = 3; i < kSecureEditSlots; ++i) ASSERT_EQ(state->maskedText[i], 0);
  const std::string shown = Displayed();
  EXPECT_EQ(shown, std::string(static_cast<std::size_t>(BlanksFor(0, 3)), ' '));
  EXPECT_GE(shown.size(), 3u);
  EXPECT_LE(shown.size(), 12u);
  EXPECT_EQ(Held(), "abc");
  // One report comes from attach and one from each typed character: 1 + 3 = 4.
  EXPECT_EQ(log_.calls, 4);
  ExpectCaretAtEnd();
}

TEST_F(SecureEditTest, ShowingAndHidingKeepsMasksAndBlankPattern) {
  Type("pa5s");
  int masksBefore[kSecureEditSlots];
  std::copy(State()->masks, State()->masks + kSecureEditSlots, masksBefore);
  const int blanks = DisplayedLength();

  SecureEditSetHidden(field_, 0);
  EXPECT_EQ(Displayed(), "pa5s");
  ExpectCaretAtEnd();
  Type("!");
  EXPECT_EQ(Displayed(), "pa5s!");
  // This removes the '!', so the held text is back to the four characters whose masks were copied
  // above.
  SendMessageA(field_, WM_CHAR, '\b', 1);

  SecureEditSetHidden(field_, 1);
  // The masks did not change while the text was shown, so hiding it again yields the same blank
  // count as before.
  EXPECT_EQ(DisplayedLength(), blanks);
  EXPECT_EQ(Displayed(), std::string(static_cast<std::size_t>(blanks), ' '));
  ExpectCaretAtEnd();
  EXPECT_TRUE(std::equal(masksBefore, masksBefore + kSecureEditSlots, State()->masks));
  EXPECT_EQ(Held(), "pa5s");
}

TEST_F(SecureEditTest, BackspaceRemovesExactlyTheLastCharactersBlanks) {
  SendMessageA(field_, WM_CHAR, '\b', 1);  // empty: nothing happens
  EXPECT_EQ(log_.calls, 1);
  Type("xyz");
  const int lastBlanks = BlanksFor(2, 3);
  const int before = DisplayedLength();
  SendMessageA(field_, WM_CHAR, '\b', 1);
  // Backspace in hidden mode drops exactly the blanks that the last character's mask produced, and
  // it zeroes that character's stored slot.
  EXPECT_EQ(DisplayedLength(), before - lastBlanks);
  EXPECT_EQ(State()->maskedText[2], 0);
  EXPECT_EQ(Held(), "xy");
  // Attach, three typed characters and one backspace each report once; the backspace on the empty
  // field did not report.
  EXPECT_EQ(log_.calls, 1 + 3 + 1);

  SecureEditSetHidden(field_, 0);
  // In shown mode backspace removes one visible character, turning "xy" into "x".
  SendMessageA(field_, WM_CHAR, '\b', 1);
  EXPECT_EQ(Displayed(), "x");
}

TEST_F(SecureEditTest, KeepsAtMost255Characters) {
  SecureEditSetHidden(field_, 0);
  // 256 characters are sent and the 256th is refused, leaving 255.
  Type(std::string(255, 'k') + "Z");
  EXPECT_EQ(SecureEditLength(field_), 255);
  EXPECT_EQ(Held(), std::string(255, 'k'));
  EXPECT_EQ(DisplayedLength(), 255);
  EXPECT_EQ(log_.calls, 1 + 255);  // the dropped one does not report
}

TEST_F(SecureEditTest, ControlCharactersAndClipboardNeverEnterTheField) {
  Type("ab");
  const int shown = DisplayedLength();
  // The clipboard is loaded only if it can be opened; the checks below hold either way, since
  // nothing may come in from it.
  if (OpenClipboard(test::SharedHostWindow())) {
    EmptyClipboard();
    // 8 bytes hold "PASTED" and its NUL.
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 8);
    lstrcpyA(static_cast<char*>(GlobalLock(text)), "PASTED");
    GlobalUnlock(text);
    SetClipboardData(CF_TEXT, text);
    CloseClipboard();
  }
  // Tab, Enter, Escape, Ctrl+V, Ctrl+A, DEL.
  for (int c : {0x09, 0x0D, 0x0A, 0x1B, 0x16, 0x01, 0x7F}) SendMessageA(field_, WM_CHAR, c, 1);
  // The field answers the clipboard messages with 1 instead of passing them to the stock edit.
  for (UINT m : {WM_PASTE, WM_CUT, WM_COPY, WM_CLEAR}) EXPECT_EQ(SendMessageA(field_, m, 0, 0), 1);
  // Shift+Insert and the context menu paste without WM_PASTE in a stock edit.
  SetKeyDown(VK_SHIFT, true);
  SendMessageA(field_, WM_KEYDOWN, VK_INSERT, 1);
  SetKeyDown(VK_SHIFT, false);
  EXPECT_EQ(Held(), "ab");
  EXPECT_EQ(DisplayedLength(), shown);
  // Neither the control characters nor the paste attempts reported through the callback.
  EXPECT_EQ(log_.calls, 1 + 2);
  // Bytes above 0x7F are characters of the code page, not controls.
  Type("\xE9");
  EXPECT_EQ(Held(), "ab\xE9");
}

TEST_F(SecureEditTest, AnswersTextRequestsWithNothing) {
  Type("secret");
  char buffer[64] = "untouched";
  // WM_GETTEXT returns 0 and writes an empty string even though the buffer held text, and shown
  // mode answers the same way.
  EXPECT_EQ(SendMessageA(field_, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 0);
  EXPECT_STREQ(buffer, "");
  SecureEditSetHidden(field_, 0);
  EXPECT_EQ(GetWindowTextA(field_, buffer, sizeof buffer), 0);
}

TEST_F(SecureEditTest, CaretStaysAtTheEnd) {
  SecureEditSetHidden(field_, 0);
  Type("end");
  // This tries to select the first character, but the field keeps the caret at the end.
  SendMessageA(field_, EM_SETSEL, 0, 1);
  ExpectCaretAtEnd();
  for (WPARAM key : {VK_HOME, VK_LEFT, VK_UP, VK_PRIOR}) {
    // Navigation keys are swallowed with a result of 1.
    EXPECT_EQ(SendMessageA(field_, WM_KEYDOWN, key, 1), 1);
  }
  // A mouse drag and a double click, which select text in a stock edit, must also leave the caret
  // at the end.
  SendMessageA(field_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(field_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 2));
  SendMessageA(field_, WM_LBUTTONUP, 0, MAKELPARAM(30, 2));
  SendMessageA(field_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
  // The dialog manager selects an edit's text when it is tabbed into.
  EXPECT_EQ(SendMessageA(field_, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL, 0);
  // Moving the focus away and back replays what the dialog manager does when tabbing into the
  // field.
  SetFocus(test::SharedHostWindow());
  SetFocus(field_);
  ExpectCaretAtEnd();
  Type("s");
  // The new character lands at the end, not where the mouse or the keys tried to put the caret.
  EXPECT_EQ(Displayed(), "ends");
  EXPECT_EQ(Held(), "ends");
}

TEST_F(SecureEditTest, CopyTextKeepsInnerBlanks) {
  Type("two words");
  char buffer[16];
  // The X fill shows whether the copy writes exactly 9 bytes plus the terminating NUL; the
  // comparison spans 10 bytes so that it includes the NUL.
  std::fill(buffer, buffer + sizeof buffer, 'X');
  EXPECT_EQ(SecureEditCopyText(field_, buffer), 9);
  EXPECT_EQ(std::string(buffer, 10), std::string("two words\0", 10));
}

TEST_F(SecureEditTest, ClearEmptiesRedrawsMasksAndStaysSilent) {
  Type("abcdefgh");
  int masksBefore[kSecureEditSlots];
  std::copy(State()->masks, State()->masks + kSecureEditSlots, masksBefore);
  const int calls = log_.calls;
  // Clear empties both storage and display without calling the callback, and it draws new masks.
  SecureEditClear(field_);
  EXPECT_EQ(SecureEditLength(field_), 0);
  EXPECT_EQ(DisplayedLength(), 0);
  EXPECT_EQ(log_.calls, calls);
  for (int i = 0; i < kSecureEditSlots; ++i) ASSERT_EQ(State()->maskedText[i], 0);
  EXPECT_FALSE(std::equal(masksBefore, masksBefore + kSecureEditSlots, State()->masks));
}

TEST_F(SecureEditTest, KeyReleaseSamplesCapsLockBeforeTheCallback) {
  EXPECT_EQ(SecureEditCapsLock(field_), 0);
  SetKeyToggled(VK_CAPITAL, true);
  // A key release reads Caps Lock again before calling back, so the callback already sees 1;
  // together with attach that makes two calls.
  SendMessageA(field_, WM_KEYUP, VK_CAPITAL, 0xC0000001);
  EXPECT_EQ(SecureEditCapsLock(field_), 1);
  EXPECT_EQ(log_.lastCapsLock, 1);
  EXPECT_EQ(log_.calls, 2);
  SetKeyToggled(VK_CAPITAL, false);
  SendMessageA(field_, WM_KEYUP, VK_CAPITAL, 0xC0000001);
  EXPECT_EQ(log_.lastCapsLock, 0);
}

TEST_F(SecureEditTest, DetachRestoresTheEditAndIsSafeToRepeat) {
  Type("abc");
  // Detach clears GWLP_USERDATA and puts back the previous window procedure.
  SecureEditDetach(field_);
  EXPECT_EQ(GetWindowLongPtrA(field_, GWLP_USERDATA), 0);
  EXPECT_NE(GetWindowLongPtrA(field_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(SecureEditProc));
  // Every entry point must cope with a field that has no state: a second detach, length (0), clear
  // and show all do nothing.
  SecureEditDetach(field_);
  EXPECT_EQ(SecureEditLength(field_), 0);
  SecureEditClear(field_);
  SecureEditSetHidden(field_, 0);
}

TEST(SecureEditAttachTest, FieldWithoutStateIsDisabled) {
  test::TestControl edit("EDIT", "", ES_MULTILINE, 0, 0, 100, 20, 1);
  HWND field = edit.get();
  FaultReset();
  // Arms an allocation failure so that attach cannot create its state record.
  FaultArm(FaultOp::Alloc, 1);
  SecureEditAttach(field, 1, nullptr, nullptr);
  // The reset comes before the checks so that later allocations in the test run normally.
  FaultReset();
  EXPECT_EQ(GetWindowLongPtrA(field, GWLP_USERDATA), 0);
  // Without state the field is disabled rather than left working as a plain edit.
  EXPECT_FALSE(IsWindowEnabled(field));
  PumpMessages();
}

}  // namespace
}  // namespace krv
