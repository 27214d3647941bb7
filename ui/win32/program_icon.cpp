/*
 * Loads IDI_PROGRAM as a shared icon at the system's large and small icon sizes and sends each to
 * the window with WM_SETICON. The window does not destroy them: the system owns them.
 */
#include "ui/win32/program_icon.h"

#include "platform/win32/app_handles.h"
#include "ui/resource_ids.h"

namespace krv {
namespace {

LPARAM LoadProgramIcon(int widthMetric, int heightMetric) {
  return reinterpret_cast<LPARAM>(LoadImageA(AppInstance(), MAKEINTRESOURCEA(IDI_PROGRAM),
                                             IMAGE_ICON, GetSystemMetrics(widthMetric),
                                             GetSystemMetrics(heightMetric), LR_SHARED));
}

}  // namespace

void SetProgramIcon(HWND window) {
  SendMessageA(window, WM_SETICON, ICON_BIG, LoadProgramIcon(SM_CXICON, SM_CYICON));
  SendMessageA(window, WM_SETICON, ICON_SMALL, LoadProgramIcon(SM_CXSMICON, SM_CYSMICON));
}

}  // namespace krv
