/*
 * Appends entries to one growing byte buffer. AddDirectory and AddFile write a size field, a
 * NUL-terminated path and any data through the same Append helpers that tests call directly.
 */
#include "tools/entry_stream_builder.h"

namespace krv {

void EntryStreamBuilder::AddDirectory(const std::string& path) {
  AppendSize(-1);
  AppendPath(path);
}

void EntryStreamBuilder::AddFile(const std::string& path, const Bytes& data) {
  AppendSize(static_cast<std::int64_t>(data.size()));
  AppendPath(path);
  AppendRaw(data);
}

void EntryStreamBuilder::AddFile(const std::string& path, const std::string& data) {
  AppendSize(static_cast<std::int64_t>(data.size()));
  AppendPath(path);
  AppendRaw(data);
}

void EntryStreamBuilder::AppendSize(std::int64_t size) {
  // Casting to unsigned and emitting the low byte first gives little-endian order: 5 becomes 05 00
  // 00 00 00 00 00 00, and -1 becomes eight 0xFF bytes.
  const std::uint64_t v = static_cast<std::uint64_t>(size);
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void EntryStreamBuilder::AppendPath(const std::string& path) {
  AppendRaw(path);
  bytes_.push_back(0);
}

void EntryStreamBuilder::AppendRaw(const Bytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void EntryStreamBuilder::AppendRaw(const std::string& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

}  // namespace krv
