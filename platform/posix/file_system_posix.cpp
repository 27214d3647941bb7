// POSIX side of the file layer: backslashes become '/', and archive names in
// Windows-1252 become UTF-8.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/fault_injection.h"
#include "platform/file_system.h"

namespace krv {
namespace {

// Every backslash becomes '/', so internal backslash paths reach POSIX calls; a backslash that
// really is part of a file name is turned too.
std::string NativePath(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// Unicode code points of Windows-1252 bytes 0x80-0x9F; 0 where undefined.
const unsigned short kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes below 0x80 and from 0xA0 up are the same value in Windows-1252 and Unicode, so only
// 0x80-0x9F go through the table; for example 0xE9 returns 0xE9.
unsigned CodePointOf(unsigned char b) {
  if (b >= 0x80 && b < 0xA0) {
    // Undefined bytes map to the C1 control of the same value, as Windows does.
    return kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : b;
  }
  return b;
}

// One, two or three bytes suffice, because CodePointOf never gives more than 0xFFFF; for example
// 0xE9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The reverse of CodePointOf, or -1 when a code point has no byte. Values 0x80-0x9F map back to
// themselves only where the table holds 0, matching CodePointOf's fallback, so every byte that
// CodePointOf decodes encodes back to itself.
int ByteOfCodePoint(unsigned cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == cp) return 0x80 + i;
  if (cp >= 0x80 && cp < 0xA0 && kCp1252High[cp - 0x80] == 0)
    return static_cast<int>(cp);
  return -1;
}

}  // namespace

// An injected Open fault gives the same empty File that a failing fopen does.
File FileOpen(const std::string& path, const char* mode) {
  if (FaultShouldFail(FaultOp::Open)) return File();
  return File(std::fopen(NativePath(path).c_str(), mode));
}

// stat follows symbolic links, so a dangling link counts as not existing.
bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FsDeleteFile(const std::string& path) {
  return ::unlink(NativePath(path).c_str()) == 0;
}

// fflush moves the C buffer to the kernel and fsync moves it to the disk. fclose runs even when
// syncing failed, so the stream is never left open, and the result is true only when the sync and
// the close both worked and no Close fault was injected. Because release empties the File first, a
// second call returns false.
bool FileCloseDurably(File& file) {
  std::FILE* f = file.release();
  if (!f) return false;
  const bool failInjected = FaultShouldFail(FaultOp::Close);
  const bool synced = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
  const bool closed = std::fclose(f) == 0;
  file.DropBuffer();
  return synced && closed && !failInjected;
}

bool FsCurrentDirectory(std::string& out) {
  char buf[PATH_MAX];
  // getcwd fails on a path longer than PATH_MAX, and out is then left as it was.
  if (!::getcwd(buf, sizeof buf)) return false;
  out = buf;
  return true;
}

// Each byte becomes one code point of one to three UTF-8 bytes, so the reserve covers only the
// all-ASCII case.
std::string ArchiveNameToNative(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (unsigned char b : name) AppendUtf8(out, CodePointOf(b));
  return out;
}

// Two passes. The first only checks, and any byte it cannot map returns length with the text
// untouched. The second rewrites the text and returns the new length. For example, 0xC3 0xA9
// (length 2) decodes to 0xE9 and becomes the single byte 0xE9, so the call returns 1.
std::size_t TextToArchiveInPlace(char* text, std::size_t length) {
  // Windows-1252 never takes more bytes than UTF-8, so the result is written
  // over the input as it is read; it is committed only when all of it maps.
  std::size_t out = 0;
  for (std::size_t i = 0; i < length;) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    unsigned cp;
    std::size_t n;
    if (b < 0x80) {
      cp = b;
      n = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      n = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      n = 3;
    } else {
      return length;  // not UTF-8 we can map: use the bytes as given
    }
    // A sequence cut off at the end of the buffer leaves the text as it was given.
    if (i + n > length) return length;
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return length;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800)) return length;  // overlong
    // Rejects code points that have no Windows-1252 byte, such as any value above 0xFF that is not
    // in the table.
    if (ByteOfCodePoint(cp) < 0) return length;
    i += n;
    ++out;
  }
  // The first pass proved that every sequence is well formed and mappable, so this pass decodes
  // without checks. out never passes i, so a write never overtakes a read.
  out = 0;
  for (std::size_t i = 0; i < length; ++out) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    const std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : 3;
    unsigned cp = n == 1 ? b : n == 2 ? (b & 0x1Fu) : (b & 0x0Fu);
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    text[out] = static_cast<char>(ByteOfCodePoint(cp));
    i += n;
  }
  return out;
}

std::string CommandLineTextToArchive(const std::string& text) {
  std::string out = text;
  // For an empty string, &out[0] is valid and the call returns 0.
  out.resize(TextToArchiveInPlace(&out[0], out.size()));
  return out;
}

std::string DisplayPath(const std::string& path) { return NativePath(path); }

}  // namespace krv
