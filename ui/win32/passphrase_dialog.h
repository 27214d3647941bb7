// The passphrase dialog (resource 103): output directory and passphrase in
// one modal window that checks every attempt itself and shakes on a wrong one.
#pragma once
#include <windows.h>

#include "ui/gui.h"
#include "ui/win32/gdi_handles.h"

namespace krv {

// One per run of the dialog; lives in RunPassphraseDialog's scope and is
// reached through the dialog's GWLP_USERDATA.
struct PassphraseDialogState {
  char* passphraseCopy;  // plaintext, only while it is being checked
  int hideTyping;
  IconHandle icon;
  PassphraseCheck check;
  void* checkContext;
  int shakeStep;    // 0: still; 1..7: next offset; 8: the next tick ends it
  char* outputDir;  // the caller's 261 bytes
};

constexpr UINT_PTR kShakeTimer = 444;
constexpr UINT kShakePeriodMs = 40;

INT_PTR CALLBACK PassphraseDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace krv
