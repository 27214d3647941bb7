// The open dialog that asks for the archive when the command line names none.
#include <windows.h>
#include <commdlg.h>

#include <sstream>

#include "platform/win32/app_handles.h"
#include "ui/gui.h"
#include "ui/resource_ids.h"
#include "ui/win32/resource_string.h"

namespace krv {

ArchiveChoice ChooseArchiveFile(std::string& archivePath, const std::string& initialDir) {
  // 261 bytes, and nMaxFile counts the terminator, so the chosen path has at most 260 characters.
  char file[261] = {};
  std::string title;
  LoadResourceString(title, IDS_CHOOSE_ARCHIVE);

  // The filter is description and pattern pairs, each ended by a NUL, with one extra NUL ending
  // the list; the string from str() keeps the embedded NULs.
  std::ostringstream filter;
  filter << "Orvane Server Archive Files (*.vxa)" << '\0' << "*.vxa" << '\0'
         << "All Files (*.*)" << '\0' << "*.*" << '\0' << '\0';
  const std::string filters = filter.str();

  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = AppMainWindow();
  ofn.hInstance = AppInstance();
  ofn.lpstrFilter = filters.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  // An empty initialDir passes null, so the dialog picks its own starting folder.
  ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  // Appended when the typed name has no extension.
  ofn.lpstrDefExt = "vxa";
  if (GetOpenFileNameA(&ofn)) {
    archivePath = file;
    return ArchiveChoice::Chosen;
  }
  // After a false return, CommDlgExtendedError is zero when the person cancelled or closed the
  // dialog and non-zero when the dialog itself failed.
  return CommDlgExtendedError() != 0 ? ArchiveChoice::Failed : ArchiveChoice::Cancelled;
}

}  // namespace krv
