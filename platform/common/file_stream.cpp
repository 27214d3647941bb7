// The stream half of the file layer, shared by both sides: only the way a
// path is opened differs (FileOpen lives with each side).
#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "platform/heap.h"

namespace krv {

File::~File() {
  if (f_) std::fclose(f_);
  DropBuffer();
}

File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    if (f_) std::fclose(f_);
    DropBuffer();
    f_ = o.f_;
    buffer_ = o.buffer_;
    bufferSize_ = o.bufferSize_;
    written_ = o.written_;
    o.f_ = nullptr;
    o.buffer_ = nullptr;
  }
  return *this;
}

// The stream fills its buffer from the start, never beyond the bytes it
// was given.
void File::DropBuffer() {
  if (!buffer_) return;
  SecureWipe(buffer_, written_ < bufferSize_ ? static_cast<std::size_t>(written_) : bufferSize_);
  HeapFree(buffer_);
  buffer_ = nullptr;
}

bool FileUseOwnBuffer(File& file, std::size_t size) {
  if (!file || file.buffer_) return false;
  void* buffer = HeapAllocZeroed(size);
  if (!buffer) return false;
  if (std::setvbuf(file.get(), static_cast<char*>(buffer), _IOFBF, size) != 0) {
    HeapFree(buffer);
    return false;
  }
  file.buffer_ = buffer;
  file.bufferSize_ = size;
  return true;
}

std::size_t FileRead(File& file, void* data, std::size_t size) {
  if (!file) return 0;
  return std::fread(data, 1, size, file.get());
}

bool FileWrite(File& file, const void* data, std::size_t size) {
  if (!file) return false;
  if (FaultShouldFail(FaultOp::Write)) return false;
  file.written_ += size;
  return std::fwrite(data, 1, size, file.get()) == size;
}

bool FileClose(File& file) {
  std::FILE* f = file.release();
  if (!f) return false;
  const bool failInjected = FaultShouldFail(FaultOp::Close);
  const bool flushed = std::fflush(f) == 0;
  const bool closed = std::fclose(f) == 0;
  file.DropBuffer();
  return flushed && closed && !failInjected;
}

bool FileSeek(File& file, std::int64_t offset, int origin) {
  if (!file) return false;
#ifdef _WIN32
  return _fseeki64(file.get(), offset, origin) == 0;
#else
  return fseeko(file.get(), static_cast<off_t>(offset), origin) == 0;
#endif
}

}  // namespace krv
