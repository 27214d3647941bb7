#include "platform/first_line.h"

#include <cstdio>

#include "platform/file_system.h"

namespace krv {

FirstLineRead ReadFirstLine(const std::string& path, char* buffer, std::size_t capacity,
                            std::size_t& length) {
  length = 0;
  File file;
  std::FILE* in = stdin;
  if (path != "-") {
    file = FileOpen(path, "rb");
    if (!file) return FirstLineRead::CannotRead;
    in = file.get();
  }
  std::setvbuf(in, nullptr, _IONBF, 0);
  bool anyByte = false;
  // A '\r' is stored only once a byte other than '\n' follows it: it may be
  // half of the line end, which takes no room.
  bool pendingReturn = false;
  int c;
  while ((c = std::fgetc(in)) != EOF && c != '\n') {
    anyByte = true;
    const bool isReturn = c == '\r';
    if (pendingReturn) {
      if (length + 1 >= capacity) return FirstLineRead::TooLong;
      buffer[length++] = '\r';
    }
    pendingReturn = isReturn;
    if (isReturn) continue;
    if (length + 1 >= capacity) return FirstLineRead::TooLong;
    buffer[length++] = static_cast<char>(c);
  }
  if (std::ferror(in) || (!anyByte && c == EOF)) return FirstLineRead::CannotRead;
  buffer[length] = '\0';
  return FirstLineRead::Read;
}

}  // namespace krv
