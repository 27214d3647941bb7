/*
 * Builds a throwaway tree for the fuzz harnesses: a random-named root under the temp directory, an
 * output directory six levels below it, and sentinel files inside and outside it. Snapshot records
 * a tree as a sorted map, so a harness can compare Outside() and Inside() before and after a run.
 * While ArmGuard has stored the normalized output path in g_guarded, the linker-wrapped calls pass
 * each target through CheckGuardedPath, which aborts on any path that is not below that directory.
 * Reset puts the starting content back between inputs; the destructor disarms the guard and
 * removes the whole root.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "fuzz/fuzz_check.h"

#ifndef _WIN32
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#endif

namespace fs = std::filesystem;

namespace krvfuzz {
namespace {

// The guarded directory while armed, else empty.
fs::path g_guarded;

void WriteFile(const fs::path& path, const char* text) {
  // The stream's state is not checked, so a failed write only shows up later as a snapshot
  // difference.
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

void DisarmPathGuard() { g_guarded.clear(); }

Sandbox::Sandbox() {
  std::random_device rd;
  const fs::path base = fs::temp_directory_path();
  // If the name already exists, create_directory returns false and another random number is drawn,
  // so each Sandbox gets its own root.
  for (;;) {
    root_ = base / ("krvfuzz-" + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(root_, ec)) break;
  }
  // Deep enough that a run of parent-directory steps still lands inside
  // the root, where the snapshot sees it.
  const fs::path nest = root_ / "n1" / "n2" / "n3" / "n4" / "n5" / "n6";
  fs::create_directories(nest);
  out_ = nest / "out";
  WriteFile(root_ / "sentinel.txt", "outside");
  WriteFile(nest / "sibling.txt", "next to the output directory");
  // Reset also creates out_ itself through create_directories, so the constructor does not make it
  // separately.
  Reset();
}

Sandbox::~Sandbox() {
  DisarmGuard();
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void Sandbox::Reset() {
  std::error_code ec;
  // The error code absorbs the missing directory on the first call from the constructor.
  fs::remove_all(out_, ec);
  fs::create_directories(out_ / "old");
  WriteFile(out_ / "old.txt", "old contents");
  WriteFile(out_ / "old" / "inner.txt", "inner contents");
}

// The backslash is the program's internal separator on every platform, so it is appended on POSIX
// too.
std::string Sandbox::OutputDir() const { return out_.string() + '\\'; }

TreeSnapshot Snapshot(const fs::path& dir, const fs::path& skip) {
  TreeSnapshot tree;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& p = it->path();
    // The skipped directory is recorded as "d" but not entered; for example, Outside() lists
    // "n1/n2/n3/n4/n5/n6/out" and neither old.txt nor old/inner.txt.
    if (!skip.empty() && p == skip) {
      tree[p.lexically_relative(dir).generic_string()] = "d";
      it.disable_recursion_pending();
      continue;
    }
    // generic_string uses '/' separators, so keys compare the same whichever platform took the
    // snapshot.
    const std::string rel = p.lexically_relative(dir).generic_string();
    if (it->is_directory()) tree[rel] = "d";
    else tree[rel] = "f:" + ReadFile(p);
  }
  return tree;
}

TreeSnapshot Sandbox::Outside() const { return Snapshot(root_, out_); }
TreeSnapshot Sandbox::Inside() const { return Snapshot(out_, fs::path()); }

// It is stored normalized so that it compares in the same form as the normalized candidate paths.
void Sandbox::ArmGuard() { g_guarded = out_.lexically_normal(); }
void Sandbox::DisarmGuard() { g_guarded.clear(); }

// Aborts when an armed guard sees a path outside the output directory. The
// directory itself passes (an empty entry name joins to it, and opening it
// as a file fails harmlessly); the snapshots see whether it changed.
void CheckGuardedPath(const char* path) {
  if (g_guarded.empty()) return;
  // ".." steps collapse here. Example: ".../n6/out/../sibling.txt" becomes ".../n6/sibling.txt",
  // which relative to ".../n6/out" is "../sibling.txt"; its first element is "..", so the write
  // aborts.
  const fs::path p = fs::absolute(fs::path(path)).lexically_normal();
  const fs::path rel = p.lexically_relative(g_guarded);
  // The output directory itself gives "." and passes. An empty result, from paths
  // lexically_relative cannot relate, counts as outside.
  const bool inside = !rel.empty() && *rel.begin() != "..";
  if (!inside) {
    std::fprintf(stderr, "write outside the output directory: %s\n", path);
    Fail("nothing is written outside the output directory", __FILE__, __LINE__);
  }
}

}  // namespace krvfuzz

#ifndef _WIN32
// Linked with -Wl,--wrap=...: the library's calls land here first.
extern "C" {
// With --wrap, these names resolve to the C library's own functions.
std::FILE* __real_fopen(const char* path, const char* mode);
int __real_mkdir(const char* path, mode_t mode);
int __real_rename(const char* from, const char* to);
int __real_unlink(const char* path);
int __real_rmdir(const char* path);
int __real_openat(int dir, const char* path, int flags, ...);
int __real_mkdirat(int dir, const char* path, mode_t mode);
int __real_renameat(int fromDir, const char* from, int toDir, const char* to);
int __real_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
int __real_linkat(int fromDir, const char* from, int toDir, const char* to, int flags);
int __real_unlinkat(int dir, const char* path, int flags);

std::FILE* __wrap_fopen(const char* path, const char* mode) {
  // Only modes containing w, a or + can write or create, so "rb" opens are not checked.
  if (std::strpbrk(mode, "wa+")) krvfuzz::CheckGuardedPath(path);
  return __real_fopen(path, mode);
}
int __wrap_mkdir(const char* path, mode_t mode) {
  krvfuzz::CheckGuardedPath(path);
  return __real_mkdir(path, mode);
}
int __wrap_rename(const char* from, const char* to) {
  krvfuzz::CheckGuardedPath(from);
  krvfuzz::CheckGuardedPath(to);
  return __real_rename(from, to);
}
int __wrap_unlink(const char* path) {
  krvfuzz::CheckGuardedPath(path);
  return __real_unlink(path);
}
int __wrap_rmdir(const char* path) {
  krvfuzz::CheckGuardedPath(path);
  return __real_rmdir(path);
}
}

namespace {

// The path that a *at call names: relative names hang below the directory
// that the descriptor stands for.
std::string AtPath(int dir, const char* path) {
  // An absolute name or AT_FDCWD is left for fs::absolute to resolve against the current
  // directory.
  if (path[0] == '/' || dir == AT_FDCWD) return path;
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(dir);
  // readlink does not terminate its result, so the length n builds the string; one byte is held
  // back from the buffer.
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return path;
  return std::string(target, static_cast<std::size_t>(n)) + "/" + path;
}

void CheckAt(int dir, const char* path) { krvfuzz::CheckGuardedPath(AtPath(dir, path).c_str()); }

}  // namespace

extern "C" {
int __wrap_openat(int dir, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list args;
    va_start(args, flags);
    // The variadic mode exists only with O_CREAT. mode_t arrives promoted, so it is read as
    // unsigned.
    mode = static_cast<mode_t>(va_arg(args, unsigned));
    va_end(args);
  }
  // Read-only opens pass unchecked; any writing, creating or truncating flag is checked.
  if (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) CheckAt(dir, path);
  return __real_openat(dir, path, flags, mode);
}
int __wrap_mkdirat(int dir, const char* path, mode_t mode) {
  CheckAt(dir, path);
  return __real_mkdirat(dir, path, mode);
}
int __wrap_renameat(int fromDir, const char* from, int toDir, const char* to) {
  // Both ends are checked, so moving a file in from outside aborts as well as moving one out.
  CheckAt(fromDir, from);
  CheckAt(toDir, to);
  return __real_renameat(fromDir, from, toDir, to);
}
int __wrap_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  CheckAt(fromDir, from);
  CheckAt(toDir, to);
  return __real_renameat2(fromDir, from, toDir, to, flags);
}
int __wrap_linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  CheckAt(fromDir, from);
  CheckAt(toDir, to);
  return __real_linkat(fromDir, from, toDir, to, flags);
}
int __wrap_unlinkat(int dir, const char* path, int flags) {
  CheckAt(dir, path);
  return __real_unlinkat(dir, path, flags);
}
}
#endif
