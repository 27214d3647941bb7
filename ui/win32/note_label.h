// A static control painted as a small pale-yellow note with a thin border,
// a corner of the note icon and its text, or left to the stock control
// (plain mode). The window procedure is replaced; the state sits in
// GWLP_USERDATA.
#pragma once
#include <windows.h>

#include "ui/win32/gdi_handles.h"

namespace krv {

constexpr COLORREF kNoteColour = RGB(255, 255, 204);
constexpr int kNoteTextSize = 1024;

struct NoteLabelState {
  HWND owner;
  char text[kNoteTextSize];  // what the note shows; follows every WM_SETTEXT
  int plain;                 // non-zero: the stock static paints itself
  WNDPROC previousProc;
  BrushHandle brush;
  FontHandle font;
  HICON icon;  // owned by the dialog
  PenHandle pen;
};

// If no state can be allocated the label stays a stock static.
void NoteLabelAttach(HWND label, HICON icon, int plain);
// Releases brush, pen and font, gives the static its own procedure back and
// wipes the state; harmless when nothing is attached.
void NoteLabelDetach(HWND label);
// Stores the mode and repaints the whole label.
void NoteLabelSetPlain(HWND label, int plain);
LRESULT CALLBACK NoteLabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace krv
