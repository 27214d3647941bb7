/*
 * Keeps a passphrase typed into a subclassed edit control only as masked bytes in a heap record
 * reached through GWLP_USERDATA, while the control shows either the real characters or one to four
 * blanks per character. SecureEditAttach installs SecureEditProc and draws the masks.
 * SecureEditProc sends each WM_CHAR to OnChar, which updates maskedText and forwards matching
 * display characters to the previous procedure. Messages that would move the caret, select, read
 * or paste text are swallowed, so the text changes only at its end. SecureEditDetach restores the
 * procedure, then wipes and frees the record.
 */
#include "ui/win32/secure_edit.h"

#include <cctype>
#include <cstdlib>
#include <ctime>

#include "platform/heap.h"

namespace krv {
namespace {

SecureEditState* StateOf(HWND edit) {
  return reinterpret_cast<SecureEditState*>(GetWindowLongPtrA(edit, GWLP_USERDATA));
}

void DrawMasks(SecureEditState* state) {
  // The low byte of each rand() value masks a character and its low two bits set the blank count,
  // so each redraw changes the hidden display's width.
  for (int& mask : state->masks) mask = std::rand();
}

// Number of blanks that stand for the character at position i while hidden.
int BlanksFor(const SecureEditState* state, int i) { return (state->masks[i] & 3) + 1; }

unsigned char UnmaskedAt(const SecureEditState* state, int i) {
  // Undoes the XOR in OnChar: 'a' (0x61) stored under mask 0x1234 becomes 0x61 ^ 0x34 = 0x55, and
  // 0x55 ^ 0x34 gives 0x61 back.
  return static_cast<unsigned char>(state->maskedText[i] ^ (state->masks[i] & 0xFF));
}

void RunChangeCallback(SecureEditState* state) {
  if (state->changeCallback) state->changeCallback(state->owner, state->callbackContext);
}

void PutCaretAtEnd(HWND edit) {
  const LRESULT n = SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0);
  SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(n), n);
}

LRESULT OnBackspace(SecureEditState* state, WPARAM wParam, LPARAM lParam) {
  if (state->length == 0) return 0;
  const int i = state->length - 1;
  state->maskedText[i] = 0;
  // While hidden, the last character occupies BlanksFor blanks, so as many backspaces are
  // forwarded; mask low bits 2 mean 3 blanks and 3 presses.
  const int presses = state->hidden ? BlanksFor(state, i) : 1;
  for (int k = 0; k < presses; ++k) {
    CallWindowProcA(state->previousProc, state->owner, WM_CHAR, wParam, lParam);
  }
  state->length = i;
  RunChangeCallback(state);
  return 0;
}

LRESULT OnChar(SecureEditState* state, WPARAM wParam, LPARAM lParam) {
  const unsigned char c = static_cast<unsigned char>(wParam & 0xFF);
  if (c == '\b') return OnBackspace(state, wParam, lParam);
  // At 255 characters input is dropped, keeping slot 255 for the terminator written by
  // SecureEditSetHidden and SecureEditCopyText.
  if (state->length == kSecureEditMaxLength) return 0;
  // Control characters below 0x80 are refused; bytes 0x80 and above pass, so code-page characters
  // can be typed.
  if (c < 0x80 && std::iscntrl(c)) return 0;
  const int i = state->length;
  state->maskedText[i] = static_cast<unsigned char>(c ^ (state->masks[i] & 0xFF));
  state->length = i + 1;
  LRESULT result = 0;
  if (state->hidden) {
    for (int k = BlanksFor(state, i); k > 0; --k) {
      // Each blank goes to the original procedure as its own WM_CHAR; the result of the last one
      // is returned.
      result = CallWindowProcA(state->previousProc, state->owner, WM_CHAR, ' ', lParam);
    }
  } else {
    result = CallWindowProcA(state->previousProc, state->owner, WM_CHAR, c, lParam);
  }
  RunChangeCallback(state);
  return result;
}

bool IsCaretKey(WPARAM key) { return key >= VK_PRIOR && key <= VK_DOWN; }

}  // namespace

void SecureEditAttach(HWND edit, int hidden, SecureEditCallback callback, void* context) {
  auto* state = static_cast<SecureEditState*>(HeapAllocZeroed(sizeof(SecureEditState)));
  if (!state) {
    EnableWindow(edit, FALSE);
    return;
  }
  state->owner = edit;
  // The record is stored before the procedure swap, so StateOf finds it on the first message
  // SecureEditProc receives.
  SetWindowLongPtrA(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  state->previousProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SecureEditProc)));
  state->hidden = hidden;
  state->length = 0;
  state->changeCallback = callback;
  state->callbackContext = context;
  // The callback fields are already set, so this first Caps Lock sample is reported to the owner.
  SecureEditRefreshCapsLock(state);
  // Seeds rand from the clock in seconds; DrawMasks here and in SecureEditClear draw from it.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  DrawMasks(state);
}

void SecureEditDetach(HWND edit) {
  SecureEditState* state = StateOf(edit);
  if (!state) return;
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state->previousProc));
  SetWindowLongPtrA(edit, GWLP_USERDATA, 0);
  // Wiped before freeing so masked bytes and masks do not linger in the heap.
  SecureZeroMemory(state, sizeof *state);
  HeapFree(state);
}

void SecureEditClear(HWND edit) {
  SecureEditState* state = StateOf(edit);
  if (!state) return;
  state->length = 0;
  SecureZeroMemory(state->maskedText, sizeof state->maskedText);
  DrawMasks(state);
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
}

void SecureEditSetHidden(HWND edit, int hidden) {
  SecureEditState* state = StateOf(edit);
  if (!state || state->hidden == hidden) return;
  state->hidden = hidden;
  if (hidden) {
    // Up to 4 blanks each for at most 255 characters is 1020 bytes, leaving zeroed room for the
    // terminator.
    char blanks[4 * kSecureEditSlots] = {};
    int n = 0;
    for (int i = 0; i < state->length; ++i) {
      for (int k = BlanksFor(state, i); k > 0; --k) blanks[n++] = ' ';
    }
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(blanks));
  } else {
    char plain[kSecureEditSlots];
    for (int i = 0; i < state->length; ++i) plain[i] = static_cast<char>(UnmaskedAt(state, i));
    plain[state->length] = 0;
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(plain));
    // The plain copy exists only on the stack for the WM_SETTEXT call and is wiped right after.
    SecureZeroMemory(plain, sizeof plain);
  }
  // WM_SETTEXT leaves the caret elsewhere; edits assume it sits at the end.
  PutCaretAtEnd(edit);
}

int SecureEditLength(HWND edit) {
  const SecureEditState* state = StateOf(edit);
  return state ? state->length : 0;
}

int SecureEditCopyText(HWND edit, char* buffer) {
  const SecureEditState* state = StateOf(edit);
  const int length = state ? state->length : 0;
  for (int i = 0; i < length; ++i) buffer[i] = static_cast<char>(UnmaskedAt(state, i));
  buffer[length] = 0;
  return length;
}

int SecureEditCapsLock(HWND edit) {
  const SecureEditState* state = StateOf(edit);
  return state ? state->capsLock : 0;
}

void SecureEditRefreshCapsLock(SecureEditState* state) {
  // The low bit of GetKeyState is the toggle state, not whether the key is held.
  state->capsLock = GetKeyState(VK_CAPITAL) & 1;
  RunChangeCallback(state);
}

LRESULT CALLBACK SecureEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  SecureEditState* state = StateOf(edit);
  // Without a record the message goes to DefWindowProcA, since there is no previous procedure to
  // call.
  if (!state) return DefWindowProcA(edit, message, wParam, lParam);
  switch (message) {
    case WM_SETFOCUS:
      CallWindowProcA(state->previousProc, edit, EM_SETSEL, 0xFFFF, 0xFFFF);
      break;
    case WM_GETTEXT:
      // Always reports an empty string, so the control's displayed text cannot be read back by
      // anyone.
      if (wParam > 0) reinterpret_cast<char*>(lParam)[0] = 0;
      return 0;
    case WM_GETDLGCODE:
      // Without DLGC_HASSETSEL the dialog manager does not select the whole
      // field when it is tabbed into, so typing cannot replace the display.
      return CallWindowProcA(state->previousProc, edit, message, wParam, lParam) &
             ~static_cast<LRESULT>(DLGC_HASSETSEL);
    case EM_SETSEL:
      // Whoever asks, the caret stays at the end and nothing is selected.
      return CallWindowProcA(state->previousProc, edit, EM_SETSEL, 0xFFFF, 0xFFFF);
    case WM_KEYDOWN:
      // Insert and Delete carry the edit's own Shift+Insert paste and
      // Shift+Delete cut, which bypass WM_PASTE and WM_CUT.
      if (IsCaretKey(wParam) || wParam == VK_INSERT || wParam == VK_DELETE) return 1;
      break;
    case WM_KEYUP:
      SecureEditRefreshCapsLock(state);
      break;
    case WM_CHAR:
      return OnChar(state, wParam, lParam);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_CONTEXTMENU:  // its Paste item also bypasses WM_PASTE
      return 1;
    case WM_LBUTTONDOWN:
      // The click only focuses and is not forwarded, so the caret cannot land inside the text.
      SetFocus(edit);
      return 0;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
      return 1;
    default:
      break;
  }
  return CallWindowProcA(state->previousProc, edit, message, wParam, lParam);
}

}  // namespace krv
