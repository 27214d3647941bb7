/*
 * Copies whole files into byte buffers and back in binary mode, reporting success as a bool.
 */
#include "tools/file_bytes.h"

#include <fstream>
#include <iterator>

namespace krv {

bool ReadFileBytes(const std::filesystem::path& path, Bytes& out) {
  out.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Reading to the end sets eof and fail, so only bad marks a read error.
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the stream, so fail afterwards also catches errors in the final write.
  out.close();
  return !out.fail();
}

}  // namespace krv
