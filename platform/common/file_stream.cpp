// The stream half of the file layer, shared by both sides: only the way a
// path is opened differs (FileOpen lives with each side).
#include "platform/fault_injection.h"
#include "platform/file_system.h"

namespace krv {

File::~File() {
  if (f_) std::fclose(f_);
}

File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    if (f_) std::fclose(f_);
    f_ = o.f_;
    o.f_ = nullptr;
  }
  return *this;
}

std::size_t FileRead(File& file, void* data, std::size_t size) {
  if (!file) return 0;
  return std::fread(data, 1, size, file.get());
}

bool FileWrite(File& file, const void* data, std::size_t size) {
  if (!file) return false;
  if (FaultShouldFail(FaultOp::Write)) return false;
  return std::fwrite(data, 1, size, file.get()) == size;
}

bool FileClose(File& file) {
  std::FILE* f = file.release();
  if (!f) return false;
  const bool failInjected = FaultShouldFail(FaultOp::Close);
  const bool flushed = std::fflush(f) == 0;
  const bool closed = std::fclose(f) == 0;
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
