// Win32 side of the file layer: ANSI paths go to the system unchanged.
#include <io.h>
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

bool FsDeleteFile(const std::string& path) {
  return DeleteFileA(path.c_str()) != 0;
}

// _commit is the CRT counterpart of fsync. fclose runs even after a failed commit, and any failure
// or an injected Close fault makes the result false.
bool FileCloseDurably(File& file) {
  std::FILE* f = file.release();
  if (!f) return false;
  const bool failInjected = FaultShouldFail(FaultOp::Close);
  const bool synced = std::fflush(f) == 0 && _commit(_fileno(f)) == 0;
  const bool closed = std::fclose(f) == 0;
  file.DropBuffer();
  return synced && closed && !failInjected;
}

bool FsCurrentDirectory(std::string& out) {
  char buf[MAX_PATH];
  // When the buffer is too small, the call returns the size it needs, so n >= MAX_PATH means the
  // path did not fit.
  const DWORD n = GetCurrentDirectoryA(MAX_PATH, buf);
  if (n == 0 || n >= MAX_PATH) return false;
  out.assign(buf, n);
  return true;
}

// Paths are already in the system's ANSI code page, so every archive conversion here returns its
// input; TextToArchiveInPlace keeps the full length.
std::string ArchiveNameToNative(const std::string& name) { return name; }

std::string CommandLineTextToArchive(const std::string& text) { return text; }

std::size_t TextToArchiveInPlace(char*, std::size_t length) { return length; }

std::string DisplayPath(const std::string& path) { return path; }

}  // namespace krv
