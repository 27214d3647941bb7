// krvlaunch.exe: runs a Windows program and prints its full 32-bit exit
// code, which Wine cuts to the low 8 bits on its way to Linux.
//
//   wine krvlaunch.exe [--timeout MS] PROGRAM [ARG...]
//
// PROGRAM is a Windows path (Z:\work\...\krvreader.exe). Every ARG reaches
// the program unchanged (empty ones and ones with spaces or quotes too).
// Standard output gets one line "0xXXXXXXXX" and the launcher exits 0.
// Failure to start prints "error: ..." on standard error and exits 2; a
// program still running after the timeout is terminated, "timeout" is
// printed and the launcher exits 3. tests/wine/winetools.py wraps it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Quotes one argument so that the C runtime's parser gives it back as is.
void AppendQuoted(std::string& line, const char* arg) {
  if (*arg && !std::strpbrk(arg, " \t\n\v\"")) {
    line += arg;
    return;
  }
  line += '"';
  for (const char* p = arg;; ++p) {
    std::size_t backslashes = 0;
    while (*p == '\\') {
      ++backslashes;
      ++p;
    }
    if (*p == '\0') {
      line.append(backslashes * 2, '\\');
      break;
    }
    if (*p == '"') {
      line.append(backslashes * 2 + 1, '\\');
    } else {
      line.append(backslashes, '\\');
    }
    line += *p;
  }
  line += '"';
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  DWORD timeout = INFINITE;
  if (argc > 2 && std::strcmp(argv[1], "--timeout") == 0) {
    timeout = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: krvlaunch [--timeout MS] PROGRAM [ARG...]\n");
    return 2;
  }
  std::string line;
  for (int i = first; i < argc; ++i) {
    if (i > first) line += ' ';
    AppendQuoted(line, argv[i]);
  }
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(argv[first], &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi)) {
    std::fprintf(stderr, "error: cannot start %s (%lu)\n", argv[first], GetLastError());
    return 2;
  }
  CloseHandle(pi.hThread);
  int status = 0;
  if (WaitForSingleObject(pi.hProcess, timeout) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    std::printf("timeout\n");
    status = 3;
  } else {
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    std::printf("0x%08lX\n", static_cast<unsigned long>(code));
  }
  std::fflush(stdout);
  CloseHandle(pi.hProcess);
  return status;
}
