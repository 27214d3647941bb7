// Whole files in and out of byte buffers.
#pragma once
#include <filesystem>

#include "tools/bytes.h"

namespace krv {

bool ReadFileBytes(const std::filesystem::path& path, Bytes& out);
// Creates or replaces the file; false unless every byte reached the disk.
bool WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace krv
