#include "ui/win32/save_as_prompt.h"

#include <commdlg.h>

#include "platform/win32/app_handles.h"
#include "ui/gui.h"
#include "ui/resource_ids.h"

namespace krv {
namespace {

constexpr int kPathCapacity = 260;  // 259 characters and the terminator

// Index of the last c in text, stepping over double-byte characters of the
// active code page; -1 when there is none.
int FindLast(const char* text, char c) {
  int last = -1;
  for (int i = 0; text[i];) {
    if (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && text[i + 1]) {
      i += 2;
      continue;
    }
    if (text[i] == c) last = i;
    ++i;
  }
  return last;
}

// Where the file name and its extension start. A '.' in a directory name
// is not an extension.
struct NameParts {
  int nameOffset = 0;
  int extensionOffset = 0;
  char extension[kPathCapacity] = {};
};

NameParts SplitName(const char* path) {
  NameParts parts;
  parts.nameOffset = FindLast(path, '\\') + 1;
  const int dot = FindLast(path + parts.nameOffset, '.');
  if (dot >= 0) {
    parts.extensionOffset = parts.nameOffset + dot + 1;
    lstrcpynA(parts.extension, path + parts.extensionOffset, kPathCapacity);
  }
  return parts;
}

// Appends the proposed extension unless the name already carries it;
// false when the result would not fit the path buffer.
bool KeepExtension(char* path, const char* extension) {
  if (!extension[0]) return true;
  const int dot = FindLast(path, '.');
  if (dot >= 0 && lstrcmpiA(path + dot + 1, extension) == 0) return true;
  const int length = lstrlenA(path);
  const bool endsInDot = length > 0 && path[length - 1] == '.';
  if (length + (endsInDot ? 0 : 1) + lstrlenA(extension) > kPathCapacity - 1) return false;
  if (!endsInDot) lstrcatA(path, ".");
  lstrcatA(path, extension);
  return true;
}

bool FileExists(const char* path) {
  HANDLE probe = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  CloseHandle(probe);
  return true;
}

// Opens the existing file for writing without truncating it: the extraction
// moves it aside and a rollback must be able to give it back unchanged.
bool CanOverwrite(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

void ShowCannotWrite(HWND owner, const char* path) {
  MessageBoxA(owner, path, "Could not write to file!", MB_ICONERROR | MB_SETFOREGROUND);
}

int ShowSaveDialog(HWND owner, const char* title, char* path, const NameParts& parts) {
  char filter[500];
  if (LoadStringA(AppInstance(), IDS_SAVE_FILTER, filter, sizeof filter) <= 0) filter[0] = 0;
  for (char* p = filter; *p; ++p) {
    if (*p == '@') *p = 0;
  }
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = kPathCapacity;
  ofn.lpstrTitle = title;
  ofn.Flags = OFN_HIDEREADONLY;
  ofn.nFileOffset = static_cast<WORD>(parts.nameOffset);
  ofn.nFileExtension = static_cast<WORD>(parts.extensionOffset);
  ofn.lpstrDefExt = parts.extension;
  return GetSaveFileNameA(&ofn);
}

}  // namespace

int PromptSaveAs(HWND owner, const char* title, char* path, int ask) {
  // The proposed file's extension stays, whatever names the user tries:
  // a name refused as too long must not bring its own extension back.
  const NameParts proposed = SplitName(path);
  int result = 1;
  for (;;) {
    NameParts parts = SplitName(path);
    lstrcpynA(parts.extension, proposed.extension, kPathCapacity);
    if (ask) {
      result = ShowSaveDialog(owner, title, path, parts);
      if (!result) return 0;
    }
    if (!KeepExtension(path, parts.extension)) {
      ShowCannotWrite(owner, path);
      ask = 1;
      continue;
    }
    if (!FileExists(path)) return result;
    if (!ask) {
      ask = 1;
      continue;
    }
    if (MessageBoxA(owner, path, "File exists. Overwrite it?",
                    MB_OKCANCEL | MB_ICONERROR | MB_SETFOREGROUND) != IDOK) {
      continue;
    }
    if (CanOverwrite(path)) return result;
    ShowCannotWrite(owner, path);
  }
}

OutputChoice AskNewOutputName(const char* title, const char* proposedPath, char* target) {
  lstrcpynA(target, proposedPath, kPathCapacity);
  return PromptSaveAs(AppMainWindow(), title, target, 0) == 0 ? OutputChoice::Cancel
                                                               : OutputChoice::Write;
}

}  // namespace krv
