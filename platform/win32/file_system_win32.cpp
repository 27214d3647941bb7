// Win32 side of the file layer: ANSI paths go to the system unchanged.
#include <windows.h>

#include "platform/fault_injection.h"
#include "platform/file_system.h"

namespace krv {

File FileOpen(const std::string& path, const char* mode) {
  if (FaultShouldFail(FaultOp::Open)) return File();
  return File(std::fopen(path.c_str(), mode));
}

bool PathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

MakeDirResult FsMakeDirectory(const std::string& path) {
  if (FaultShouldFail(FaultOp::MakeDir)) return MakeDirResult::Failed;
  if (CreateDirectoryA(path.c_str(), nullptr)) return MakeDirResult::Created;
  switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS: return MakeDirResult::AlreadyExists;
    case ERROR_ACCESS_DENIED: return MakeDirResult::AccessDenied;
    default: return MakeDirResult::Failed;
  }
}

bool FsRemoveDirectory(const std::string& path) {
  return RemoveDirectoryA(path.c_str()) != 0;
}

bool FsDeleteFile(const std::string& path) {
  return DeleteFileA(path.c_str()) != 0;
}

bool FsRenameFile(const std::string& from, const std::string& to) {
  if (FaultShouldFail(FaultOp::Rename)) return false;
  return MoveFileExA(from.c_str(), to.c_str(), 0) != 0;  // never replaces
}

bool FsCurrentDirectory(std::string& out) {
  char buf[MAX_PATH];
  const DWORD n = GetCurrentDirectoryA(MAX_PATH, buf);
  if (n == 0 || n >= MAX_PATH) return false;
  out.assign(buf, n);
  return true;
}

std::string ArchiveNameToNative(const std::string& name) { return name; }

std::string CommandLineTextToArchive(const std::string& text) { return text; }

}  // namespace krv
