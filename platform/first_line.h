// The first line of a file, for a passphrase that scripts keep out of the
// command line.
#pragma once
#include <cstddef>
#include <string>

namespace krv {

enum class FirstLineRead { Read, CannotRead, TooLong };

// Reads the first line of path ("-": standard input) into buffer without
// its line end ("\n", "\r\n", or a '\r' that ends the file) and terminates it; length gets its length.
// The stream is unbuffered so that no copy stays in a stdio buffer.
// CannotRead: the file cannot be opened, a read fails, or it is empty;
// TooLong: the line does not fit capacity - 1 bytes.
FirstLineRead ReadFirstLine(const std::string& path, char* buffer, std::size_t capacity,
                            std::size_t& length);

}  // namespace krv
