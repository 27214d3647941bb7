/*
 * Runs the modal passphrase dialog. RunPassphraseDialog hands a state on its stack to
 * DialogBoxParamA. Each message first passes through CommonDialogProc, which stores that state in
 * GWLP_USERDATA on WM_INITDIALOG and handles cancel, the hide-typing box, the shake timer and
 * teardown. PassphraseDialogProc then handles the prompt text, Browse and OK. On OK the output
 * directory is checked, the passphrase is copied out of the secure edit and the field cleared, and
 * the caller's check runs on that copy, which is wiped and freed before its verdict is acted on. A
 * wrong verdict keeps the dialog open, shows the wrong-passphrase note and shakes the window.
 */
#include "ui/win32/passphrase_dialog.h"

#include <shlobj.h>

#include "base/result_codes.h"
#include "platform/heap.h"
#include "platform/win32/app_handles.h"
#include "ui/gui.h"
#include "ui/resource_ids.h"
#include "ui/win32/note_label.h"
#include "ui/win32/program_icon.h"
#include "ui/win32/secure_edit.h"

namespace krv {
namespace {

// Sideways moves of one shake; they add up to 0.
constexpr int kShakeOffsets[8] = {-3, 3, 3, -3, -3, 3, 3, -3};
// Counts the terminator, so at most 259 characters are taken from the field or the folder browser.
constexpr int kDirectoryChars = 260;

PassphraseDialogState* StateOf(HWND dialog) {
  return reinterpret_cast<PassphraseDialogState*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

void LoadDialogString(UINT id, char (&buffer)[256]) {
  // A missing string leaves an empty buffer instead of leftover bytes.
  if (LoadStringA(AppInstance(), id, buffer, sizeof buffer) <= 0) buffer[0] = 0;
}

void ClearPassphraseEntry(HWND dialog) {
  HWND field = GetDlgItem(dialog, IDC_PASSPHRASE);
  SecureEditClear(field);
  SetFocus(field);
}

void UpdateCapsLockNote(HWND dialog) {
  // The low bit of GetKeyState is the Caps Lock toggle state, so the note shows while Caps Lock is
  // on.
  ShowWindow(GetDlgItem(dialog, IDC_CAPS_NOTE), (GetKeyState(VK_CAPITAL) & 1) ? SW_SHOW : SW_HIDE);
}

void OnPassphraseChange(HWND field, void*) {
  // Called by the secure edit on each change of the field, using its own Caps Lock report.
  ShowWindow(GetDlgItem(GetParent(field), IDC_CAPS_NOTE),
             SecureEditCapsLock(field) ? SW_SHOW : SW_HIDE);
}

void FreePassphraseCopy(PassphraseDialogState* state) {
  if (!state->passphraseCopy) return;
  SecureWipe(state->passphraseCopy, static_cast<std::size_t>(lstrlenA(state->passphraseCopy)));
  HeapFree(state->passphraseCopy);
  // Set to null so a second call returns at once; RunPassphraseDialog relies on this when it frees
  // after the dialog.
  state->passphraseCopy = nullptr;
}

void MoveWindowBy(HWND window, int dx) {
  RECT r;
  GetWindowRect(window, &r);
  SetWindowPos(window, nullptr, r.left + dx, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void StartShake(HWND dialog, PassphraseDialogState* state) {
  // A shake already running is not restarted, so repeated wrong attempts never stack offsets.
  if (state->shakeStep != 0) return;
  MoveWindowBy(dialog, kShakeOffsets[0]);
  state->shakeStep = 1;
  // With 40 ms ticks, a shake lasts about eight ticks, roughly 320 ms: StartShake applies offset 0
  // and seven ticks apply offsets 1 to 7.
  SetTimer(dialog, kShakeTimer, kShakePeriodMs, nullptr);
}

void OnShakeTick(HWND dialog, PassphraseDialogState* state) {
  if (state->shakeStep == 0) return;
  // Step 8 means all eight offsets, which sum to 0, have been applied and the window is back where
  // it started.
  if (state->shakeStep == 8) {
    KillTimer(dialog, kShakeTimer);
    state->shakeStep = 0;
    return;
  }
  MoveWindowBy(dialog, kShakeOffsets[state->shakeStep]);
  ++state->shakeStep;
}

int BrowseForOutputDirectory(HWND dialog, PassphraseDialogState* state) {
  IMalloc* shellMalloc = nullptr;
  if (FAILED(SHGetMalloc(&shellMalloc))) return 0;
  char title[256];
  LoadDialogString(IDS_CHOOSE_DIRECTORY, title);
  // The browser writes its display name even when cancelled: a buffer of its
  // own, so the output directory changes only when a folder was chosen.
  char displayName[MAX_PATH];
  BROWSEINFOA info = {};
  info.hwndOwner = dialog;
  info.pszDisplayName = displayName;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  int picked = 0;
  // A cancelled browse returns null and outputDir is left as it was.
  if (chosen) {
    char path[MAX_PATH];
    if (SHGetPathFromIDListA(chosen, path)) {
      lstrcpynA(state->outputDir, path, kDirectoryChars);
      picked = 1;
    }
    // The ID list comes from the shell allocator and goes back to it.
    shellMalloc->Free(chosen);
  }
  shellMalloc->Release();
  return picked;
}

void Teardown(HWND dialog, PassphraseDialogState* state) {
  // The field is wiped before SecureEditDetach removes its handling.
  ClearPassphraseEntry(dialog);
  SecureEditDetach(GetDlgItem(dialog, IDC_PASSPHRASE));
  // The note labels borrow state->icon, so they are detached before the icon is destroyed below.
  NoteLabelDetach(GetDlgItem(dialog, IDC_CAPS_NOTE));
  NoteLabelDetach(GetDlgItem(dialog, IDC_PROMPT));
  if (state) {
    KillTimer(dialog, kShakeTimer);
    state->icon.reset();
  }
  EndDialog(dialog, kResultUserCancel);
}

// The part every passphrase-style dialog shares: controls, cancel, the check
// box, the shake timer, key releases and teardown.
void CommonDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  PassphraseDialogState* state = StateOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      // The state arrives once, through DialogBoxParamA's lParam, and is stored so that every
      // later message and PassphraseDialogProc can find it.
      state = reinterpret_cast<PassphraseDialogState*>(lParam);
      SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
      state->hideTyping = 1;
      CheckDlgButton(dialog, IDC_HIDE_TYPING, BST_CHECKED);
      UpdateCapsLockNote(dialog);
      SetForegroundWindow(dialog);
      SetProgramIcon(dialog);
      // Loaded without LR_SHARED at 32x32, so IconHandle destroys it in Teardown.
      state->icon.reset(static_cast<HICON>(
          LoadImageA(AppInstance(), MAKEINTRESOURCEA(IDI_NOTE), IMAGE_ICON, 32, 32, 0)));
      // The Caps Lock label is a painted note from the start; the prompt starts plain until a
      // wrong attempt switches it.
      NoteLabelAttach(GetDlgItem(dialog, IDC_CAPS_NOTE), state->icon.get(), 0);
      NoteLabelAttach(GetDlgItem(dialog, IDC_PROMPT), state->icon.get(), 1);
      SetFocus(GetDlgItem(dialog, IDC_PASSPHRASE));
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, kResultUserCancel);
      } else if (LOWORD(wParam) == IDC_HIDE_TYPING && state) {
        // Keeps the flag and the field's masking in step with the check box.
        state->hideTyping = IsDlgButtonChecked(dialog, IDC_HIDE_TYPING) == BST_CHECKED ? 1 : 0;
        SecureEditSetHidden(GetDlgItem(dialog, IDC_PASSPHRASE), state->hideTyping);
      }
      break;
    case WM_TIMER:
      if (state) OnShakeTick(dialog, state);
      break;
    case WM_KEYUP:
      UpdateCapsLockNote(dialog);
      break;
    case WM_DESTROY:
    case WM_CLOSE:
    case WM_QUIT:
      Teardown(dialog, state);
      break;
    default:
      break;
  }
}

void OnConfirm(HWND dialog, PassphraseDialogState* state) {
  GetDlgItemTextA(dialog, IDC_OUTPUT_DIR, state->outputDir, kDirectoryChars);
  const DWORD attributes = GetFileAttributesA(state->outputDir);
  // A missing path or a file that is not a directory is refused, and the passphrase typed so far
  // is cleared before the message box takes focus.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ClearPassphraseEntry(dialog);
    MessageBoxA(dialog, "Invalid output directory specified", "QELsda",
                MB_ICONERROR | MB_SETFOREGROUND);
    return;
  }
  // outputDir holds at most 259 characters, so an added backslash and terminator land at most at
  // indexes 259 and 260, inside the caller's 261 bytes. For example, "C:\out" becomes "C:\out\".
  const int dirLength = lstrlenA(state->outputDir);
  if (dirLength > 0 && state->outputDir[dirLength - 1] != '\\') {
    state->outputDir[dirLength] = '\\';
    state->outputDir[dirLength + 1] = 0;
  }

  FreePassphraseCopy(state);
  HWND field = GetDlgItem(dialog, IDC_PASSPHRASE);
  // Zeroed, with one byte more than the field's length for the terminator.
  state->passphraseCopy =
      static_cast<char*>(HeapAllocZeroed(static_cast<std::size_t>(SecureEditLength(field)) + 1));
  if (!state->passphraseCopy) {
    ClearPassphraseEntry(dialog);
    EndDialog(dialog, kResultOutOfMemory);
    return;
  }
  SecureEditCopyText(field, state->passphraseCopy);
  // The field is emptied before the check runs, so the plaintext sits only in the heap copy while
  // it is checked.
  ClearPassphraseEntry(dialog);
  const PassphraseVerdict verdict = state->check(state->passphraseCopy, state->checkContext);
  // Freed before any branch, so no way out of OnConfirm keeps the plaintext.
  FreePassphraseCopy(state);
  // Every verdict other than Wrong closes the dialog with the code ResultOf gives for it.
  if (verdict != PassphraseVerdict::Wrong) {
    EndDialog(dialog, ResultOf(verdict));
    return;
  }
  char text[256];
  LoadDialogString(IDS_WRONG_PASSPHRASE, text);
  HWND prompt = GetDlgItem(dialog, IDC_PROMPT);
  SetWindowTextA(prompt, text);
  // Turns the prompt from the stock static into the painted note carrying the wrong-passphrase
  // text just set.
  NoteLabelSetPlain(prompt, 0);
  StartShake(dialog, state);
}

}  // namespace

INT_PTR CALLBACK PassphraseDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Runs first, so on WM_INITDIALOG the state is already in GWLP_USERDATA when StateOf reads it
  // below.
  CommonDialogProc(dialog, message, wParam, lParam);
  PassphraseDialogState* state = StateOf(dialog);
  // Messages before WM_INITDIALOG have no state yet.
  if (!state) return FALSE;
  if (message == WM_INITDIALOG) {
    // Attached after CommonDialogProc has set hideTyping to 1, so the field starts masked.
    SecureEditAttach(GetDlgItem(dialog, IDC_PASSPHRASE), state->hideTyping, OnPassphraseChange,
                     state);
    char text[256];
    LoadDialogString(IDS_ENTER_PASSPHRASE, text);
    SetDlgItemTextA(dialog, IDC_PROMPT, text);
    SetDlgItemTextA(dialog, IDC_OUTPUT_DIR, state->outputDir);
  } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    OnConfirm(dialog, state);
  } else if (message == WM_COMMAND && LOWORD(wParam) == IDC_BROWSE) {
    BrowseForOutputDirectory(dialog, state);
    // Refreshed even when nothing was picked; outputDir is then unchanged.
    SetDlgItemTextA(dialog, IDC_OUTPUT_DIR, state->outputDir);
  }
  // Returning FALSE from WM_INITDIALOG keeps the system from moving the focus that
  // CommonDialogProc put on the passphrase field.
  return FALSE;
}

Result RunPassphraseDialog(PassphraseCheck check, void* context, char* outputDir) {
  // The state lives on this stack until DialogBoxParamA returns, and the dialog reaches it only
  // through the pointer passed as lParam.
  PassphraseDialogState state = {};
  state.check = check;
  state.checkContext = context;
  state.outputDir = outputDir;
  const INT_PTR end = DialogBoxParamA(AppInstance(), MAKEINTRESOURCEA(IDD_PASSPHRASE),
                                      AppMainWindow(), PassphraseDialogProc,
                                      reinterpret_cast<LPARAM>(&state));
  // Wipes and frees any passphrase copy still left; normally there is none and the call returns at
  // once.
  FreePassphraseCopy(&state);
  return static_cast<Result>(end);
}

}  // namespace krv
