/*
 * Turns a static control into a painted note by replacing its window procedure. NoteLabelAttach
 * puts a heap-allocated NoteLabelState in GWLP_USERDATA and saves the old procedure. NoteLabelProc
 * keeps a copy of every text it is given and paints the note itself unless plain mode hands
 * painting back to the stock static. NoteLabelDetach must run before the control goes away: it
 * frees the GDI objects, restores the old procedure and wipes the state. The icon is only
 * borrowed.
 */
#include "ui/win32/note_label.h"

#include <new>

#include "platform/heap.h"

namespace krv {
namespace {

NoteLabelState* StateOf(HWND label) {
  return reinterpret_cast<NoteLabelState*>(GetWindowLongPtrA(label, GWLP_USERDATA));
}

void CopyText(NoteLabelState* state, const char* text) {
  // Text past 1023 characters is cut, and a null text becomes empty.
  lstrcpynA(state->text, text ? text : "", kNoteTextSize);
}

void PaintNote(NoteLabelState* state, HWND label) {
  RECT window;
  // Only the size is used: the paint coordinates are relative to the control's own top-left
  // corner.
  GetWindowRect(label, &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;

  PAINTSTRUCT ps;
  HDC dc = BeginPaint(label, &ps);
  HGDIOBJ oldBrush = SelectObject(dc, state->brush.get());
  HGDIOBJ oldFont = SelectObject(dc, state->font.get());
  HGDIOBJ oldPen = SelectObject(dc, state->pen.get());
  const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF oldBack = SetBkColor(dc, kNoteColour);

  // The selected pen draws the one-pixel shadow-coloured border and the brush fills the note.
  Rectangle(dc, 0, 0, width, height);
  // Only the lower right part of the icon shows: it sticks out of the
  // note's top-left corner.
  DrawIcon(dc, -7, -6, state->icon);
  // Text starts 16 pixels in, past the icon corner, with a 2-pixel margin elsewhere; ETO_OPAQUE
  // fills this area with the note colour before drawing.
  RECT textArea = {16, 2, width - 2, height - 2};
  ExtTextOutA(dc, 16, 2, ETO_OPAQUE | ETO_CLIPPED, &textArea, state->text,
              static_cast<UINT>(lstrlenA(state->text)), nullptr);

  // The old objects go back before EndPaint, so the note's brush, pen and font are never left
  // selected in the DC when NoteLabelDetach deletes them.
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  EndPaint(label, &ps);
}

}  // namespace

void NoteLabelAttach(HWND label, HICON icon, int plain) {
  void* memory = HeapAllocZeroed(sizeof(NoteLabelState));
  if (!memory) return;
  // Placement new runs the handle members' constructors in the zeroed block; NoteLabelDetach pairs
  // it with an explicit destructor call.
  auto* state = new (memory) NoteLabelState();
  state->owner = label;
  // The state is stored before the procedure is swapped, so every message that reaches
  // NoteLabelProc finds it.
  SetWindowLongPtrA(label, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  state->brush.reset(CreateSolidBrush(kNoteColour));
  // A width of 0 gives a one-pixel line.
  state->pen.reset(CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW)));
  state->icon = icon;
  LOGFONTA font = {};
  SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof font, &font, 0);
  state->font.reset(CreateFontIndirectA(&font));
  state->plain = plain;
  // Takes the text the control already has, since only later WM_SETTEXT messages are tracked.
  GetWindowTextA(label, state->text, kNoteTextSize);
  state->previousProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NoteLabelProc)));
}

void NoteLabelDetach(HWND label) {
  NoteLabelState* state = StateOf(label);
  if (!state) return;
  state->brush.reset();
  state->pen.reset();
  state->font.reset();
  // The old procedure goes back before the user data is cleared, so no message can reach
  // NoteLabelProc without its state.
  SetWindowLongPtrA(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state->previousProc));
  SetWindowLongPtrA(label, GWLP_USERDATA, 0);
  state->~NoteLabelState();
  SecureZeroMemory(state, sizeof *state);
  HeapFree(state);
}

void NoteLabelSetPlain(HWND label, int plain) {
  NoteLabelState* state = StateOf(label);
  if (!state) return;
  state->plain = plain;
  InvalidateRect(label, nullptr, TRUE);
}

LRESULT CALLBACK NoteLabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam) {
  NoteLabelState* state = StateOf(label);
  // Without a state the message goes to DefWindowProcA, not to a saved procedure.
  if (!state) return DefWindowProcA(label, message, wParam, lParam);
  if (message == WM_SETTEXT) {
    CopyText(state, reinterpret_cast<const char*>(lParam));
    InvalidateRect(label, nullptr, TRUE);
    // In note mode the stock static never receives the text and only the copy is painted. In plain
    // mode it receives the text too, so switching modes shows the same words.
    if (state->plain) CallWindowProcA(state->previousProc, label, message, wParam, lParam);
    return 0;
  }
  if (message == WM_PAINT && !state->plain) {
    if (!IsWindowVisible(label)) {
      // Nothing to draw, but the update region must go or WM_PAINT repeats.
      ValidateRect(label, nullptr);
      return 0;
    }
    PaintNote(state, label);
    return 0;
  }
  return CallWindowProcA(state->previousProc, label, message, wParam, lParam);
}

}  // namespace krv
