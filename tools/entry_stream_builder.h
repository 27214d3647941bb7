// Builds the decompressed entry stream of an archive: for each entry an
// 8-byte little-endian size (-1 for a directory), the path and its NUL, then
// the data. Besides well-formed entries it writes the raw pieces, so tests
// can produce streams that break every rule.
#pragma once
#include <cstdint>
#include <string>

#include "tools/bytes.h"

namespace krv {

class EntryStreamBuilder {
 public:
  void AddDirectory(const std::string& path);
  void AddFile(const std::string& path, const Bytes& data);
  void AddFile(const std::string& path, const std::string& data);

  // An 8-byte size field as given, negative and oversized values included.
  void AppendSize(std::int64_t size);
  // The path bytes exactly as given (separators, "..", drive letters), then
  // a NUL.
  void AppendPath(const std::string& path);
  // Bytes with no framing at all (unterminated paths, cut-off data, junk).
  void AppendRaw(const Bytes& bytes);
  void AppendRaw(const std::string& bytes);

  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

}  // namespace krv
