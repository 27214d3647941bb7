// The masked passphrase field: an edit control whose window procedure is
// replaced so that the characters live only in a masked state record and the
// control itself shows either the characters or a few blanks per character.
// The field grows and shrinks only at its end and hands out its text to no
// one but SecureEditCopyText.
#pragma once
#include <windows.h>

namespace krv {

using SecureEditCallback = void (*)(HWND owner, void* context);

constexpr int kSecureEditSlots = 256;
constexpr int kSecureEditMaxLength = kSecureEditSlots - 1;

// Reachable through the window's GWLP_USERDATA while attached.
struct SecureEditState {
  HWND owner;
  int hidden;    // 1: blanks are shown in place of the characters
  int capsLock;  // Caps Lock toggle as last sampled
  WNDPROC previousProc;
  unsigned char maskedText[kSecureEditSlots];  // character i ^ (masks[i] & 0xFF)
  int masks[kSecureEditSlots];                 // 0..RAND_MAX, one per position
  int length;                                  // 0..255
  SecureEditCallback changeCallback;           // may be null
  void* callbackContext;
};

// Takes over the edit. If no state can be allocated the field is disabled,
// so that it can never hold a passphrase as plain window text.
void SecureEditAttach(HWND edit, int hidden, SecureEditCallback callback, void* context);
// Gives the edit its own procedure back and wipes the state; harmless when
// nothing is attached.
void SecureEditDetach(HWND edit);
// Empties the field and draws new masks; the change callback does not run.
void SecureEditClear(HWND edit);
void SecureEditSetHidden(HWND edit, int hidden);
int SecureEditLength(HWND edit);
// Writes the characters and a terminator into buffer (length + 1 bytes);
// returns the length.
int SecureEditCopyText(HWND edit, char* buffer);
int SecureEditCapsLock(HWND edit);
// Samples Caps Lock into the state and runs the change callback.
void SecureEditRefreshCapsLock(SecureEditState* state);
LRESULT CALLBACK SecureEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace krv
