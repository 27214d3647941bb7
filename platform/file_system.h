// The thin file-system layer. Paths are the program's internal narrow strings
// with the backslash as separator; the POSIX side turns separators into '/'
// where it touches the disk. Open, write and close pass the fault-injection
// hook. Output below the output directory goes through contained_path.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace krv {

// Owns one buffered stream, and the stream's buffer when the program gave
// it one (FileUseOwnBuffer); the destructor closes it without reporting.
// Use FileClose where the outcome matters.
class File {
 public:
  File() = default;
  explicit File(std::FILE* f) : f_(f) {}
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& o) noexcept
      : f_(o.f_), buffer_(o.buffer_), bufferSize_(o.bufferSize_), written_(o.written_) {
    o.f_ = nullptr;
    o.buffer_ = nullptr;
  }
  File& operator=(File&& o) noexcept;
  std::FILE* get() const { return f_; }
  explicit operator bool() const { return f_ != nullptr; }
  // Gives up the stream without closing it; the buffer stays until
  // DropBuffer, which the closing side calls after the close.
  std::FILE* release() {
    std::FILE* f = f_;
    f_ = nullptr;
    return f;
  }

 private:
  friend bool FileUseOwnBuffer(File& file, std::size_t size);
  friend bool FileWrite(File& file, const void* data, std::size_t size);
  friend bool FileClose(File& file);
  friend bool FileCloseDurably(File& file);
  // Wipes what the writes can have put in the buffer, and frees it; only
  // once the stream is closed.
  void DropBuffer();

  std::FILE* f_ = nullptr;
  void* buffer_ = nullptr;
  std::size_t bufferSize_ = 0;
  std::uint64_t written_ = 0;  // bytes handed to the stream
};

// mode as for fopen ("rb", "wb", "r+b"); an empty File on failure.
File FileOpen(const std::string& path, const char* mode);
// Gives a freshly opened stream a buffer of size bytes of the program's own,
// wiped when the file is closed (written files hold plaintext). False, and
// the C library's buffer stays in use, when no memory is free for it: the
// bytes written are the same either way, only in smaller pieces.
bool FileUseOwnBuffer(File& file, std::size_t size);
// Bytes read (fewer at the end of the file or on an error).
std::size_t FileRead(File& file, void* data, std::size_t size);
// False unless every byte was handed to the stream.
bool FileWrite(File& file, const void* data, std::size_t size);
// Flushes and closes; false if either failed. The File is empty afterwards.
bool FileClose(File& file);
// Same, and the content reaches the disk before the close: a file that is
// about to replace another must survive a crash right after.
bool FileCloseDurably(File& file);
// 64-bit seek; origin is SEEK_SET, SEEK_CUR or SEEK_END.
bool FileSeek(File& file, std::int64_t offset, int origin);

// True when a file or directory exists under the path.
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);

bool FsDeleteFile(const std::string& path);
// The process's current directory, or false.
bool FsCurrentDirectory(std::string& out);

// Entry names are stored in the archive in the Windows ANSI code page
// (Windows-1252). Windows uses them as they are; the POSIX side turns them
// into UTF-8 names.
std::string ArchiveNameToNative(const std::string& name);
// A passphrase typed on a POSIX command line is UTF-8; archives hash the
// Windows-1252 bytes. Converted when every character has a Windows-1252
// form, else returned unchanged. Identity on Windows.
std::string CommandLineTextToArchive(const std::string& text);
// The same conversion over length bytes in place, for secrets that must not
// be copied; returns the new length (length itself when left unchanged).
std::size_t TextToArchiveInPlace(char* text, std::size_t length);
// An internal path as the person knows it: '/' separators on POSIX (names
// there are already UTF-8); unchanged on Windows.
std::string DisplayPath(const std::string& path);

}  // namespace krv
