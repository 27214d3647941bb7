// The note label: its text record, its painting and its GDI objects.
#include <gtest/gtest.h>

#include "control_test_window.h"
#include "ui/win32/note_label.h"

namespace krv {
namespace {

// Each test gets a fresh STATIC control, 300 by 22 at (10, 20), whose initial caption is the text
// the label must take over on attach.
class NoteLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    icon_ = LoadIconA(nullptr, MAKEINTRESOURCEA(32516));  // IDI_INFORMATION
  }
  // This runs even after a test has detached the label itself, so a repeated detach must be
  // harmless, which the last test checks.
  void TearDown() override { NoteLabelDetach(label_); }

  // Attach keeps its state record pointer in GWLP_USERDATA, and detach sets it back to 0.
  NoteLabelState* State() const {
    return reinterpret_cast<NoteLabelState*>(GetWindowLongPtrA(label_, GWLP_USERDATA));
  }
  // Forces a synchronous repaint with erase, then reads the pixel from the label's own DC, so the
  // colour is what the current mode has just drawn.
  COLORREF PixelAt(int x, int y) const {
    RedrawWindow(label_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    test::PumpMessages();
    HDC dc = GetDC(label_);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(label_, dc);
    return c;
  }

  test::TestControl static_{"STATIC", "Enter &passphrase", SS_LEFT, 10, 20, 300, 22, 1029};
  HWND label_ = static_.get();
  HICON icon_ = nullptr;
};

TEST_F(NoteLabelTest, TakesTheTextAndFollowsEveryChange) {
  NoteLabelAttach(label_, icon_, 1);
  ASSERT_NE(State(), nullptr);
  EXPECT_STREQ(State()->text, "Enter &passphrase");
  SetWindowTextA(label_, "plain mode text");
  EXPECT_STREQ(State()->text, "plain mode text");
  char stock[64];
  GetWindowTextA(label_, stock, sizeof stock);
  EXPECT_STREQ(stock, "plain mode text");  // the stock control shows it too
  NoteLabelSetPlain(label_, 0);
  SetWindowTextA(label_, "note text");
  EXPECT_STREQ(State()->text, "note text");
}

TEST_F(NoteLabelTest, NoteModePaintsYellowWithShadowBorderPlainModeDoesNot) {
  NoteLabelAttach(label_, icon_, 0);
  EXPECT_EQ(PixelAt(290, 12), kNoteColour);  // inside the opaque text box
  // The control is 300 wide and 22 high, so column 299 and row 21 are its right and bottom edges,
  // where the shadow border is drawn.
  EXPECT_EQ(PixelAt(299, 12), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(PixelAt(150, 21), GetSysColor(COLOR_BTNSHADOW));
  NoteLabelSetPlain(label_, 1);
  EXPECT_NE(PixelAt(290, 12), kNoteColour);
  NoteLabelSetPlain(label_, 0);
  EXPECT_EQ(PixelAt(290, 12), kNoteColour);
}

TEST_F(NoteLabelTest, DetachDeletesItsObjectsAndIsSafeToRepeat) {
  NoteLabelAttach(label_, icon_, 0);
  // The handles are taken before detaching because the state record is gone afterwards;
  // GetObjectType returns 0 once an object has been deleted.
  HGDIOBJ brush = State()->brush.get();
  HGDIOBJ pen = State()->pen.get();
  HGDIOBJ font = State()->font.get();
  EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
  EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
  NoteLabelDetach(label_);
  EXPECT_EQ(GetWindowLongPtrA(label_, GWLP_USERDATA), 0);
  EXPECT_EQ(GetObjectType(brush), 0u);
  EXPECT_EQ(GetObjectType(pen), 0u);
  EXPECT_EQ(GetObjectType(font), 0u);
  NoteLabelDetach(label_);
  NoteLabelSetPlain(label_, 0);
  EXPECT_NE(GetWindowLongPtrA(label_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(NoteLabelProc));
}

}  // namespace
}  // namespace krv
