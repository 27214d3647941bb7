/*
 * Implements the parser that app/arg_parser.h declares. ArgParserCreate copies the argument vector
 * and the option table into memory from the context and adds one zero-filled used flag per
 * argument. ArgParserNextOperand and ArgParserNextOption share index, position and those flags, so
 * a caller can alternate them. The operand search starts at the index but skips used arguments, so
 * an operand taken after an option is marked rather than stepped over. ReleaseParser frees
 * whatever FillParser managed to set up, which lets a half-built parser be released.
 */
#include "app/arg_parser.h"

#include <cstring>

namespace krv {
namespace {

// An option argument starts with '-' and is longer than one character; the
// lone "-" and the empty string are operands.
bool IsOptionArgument(const char* arg) { return arg[0] == '-' && arg[1] != '\0'; }

// Exact, case-sensitive equality of two narrow strings.
bool SameName(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Allocates StrSize bytes, so the terminator is included; returns null when the allocation fails.
char* CopyString(MemoryContext* context, const char* s) {
  const std::size_t size = StrSize(s);
  char* copy = static_cast<char*>(MemAlloc(context, size, kMemZeroFill));
  if (copy) std::memcpy(copy, s, size);
  return copy;
}

// Each free is guarded because FillParser may stop partway, and the zero fill leaves every slot it
// never reached null.
void ReleaseParser(ArgParser* parser) {
  if (parser->arguments) {
    for (std::uint32_t i = 0; i < parser->argumentCount; ++i)
      if (parser->arguments[i]) MemFree(parser->arguments[i]);
    MemFree(parser->arguments);
  }
  if (parser->options) {
    for (std::uint64_t i = 0; i < parser->optionCount; ++i)
      if (parser->options[i].name) MemFree(const_cast<char*>(parser->options[i].name));
    MemFree(parser->options);
  }
  if (parser->usedFlags) MemFree(parser->usedFlags);
  MemFree(parser);
}

// Any early return leaves the parser partly filled, and ArgParserCreate then releases it.
Result FillParser(ArgParser* parser, const char* const* arguments, const OptionSpec* options,
                  std::size_t optionCount) {
  MemoryContext* context = parser->context;
  const std::uint32_t count = parser->argumentCount;
  parser->arguments =
      static_cast<char**>(MemAlloc(context, sizeof(char*) * count, kMemZeroFill));
  if (!parser->arguments) return kResultOutOfMemory;
  for (std::uint32_t i = 0; i < count; ++i) {
    // A null vector, or a null entry within argumentCount, is a bad call and not an out-of-memory
    // case.
    if (!arguments || !arguments[i]) return kResultBadParams;
    parser->arguments[i] = CopyString(context, arguments[i]);
    if (!parser->arguments[i]) return kResultOutOfMemory;
  }
  // With no table or a zero count, options stays null and optionCount stays 0, so every long
  // option misses.
  if (optionCount != 0 && options) {
    parser->optionCount = optionCount;
    parser->options = static_cast<OptionSpec*>(
        MemAlloc(context, sizeof(OptionSpec) * optionCount, kMemZeroFill));
    if (!parser->options) return kResultOutOfMemory;
    for (std::size_t i = 0; i < optionCount; ++i) {
      if (!options[i].name) return kResultBadParams;
      parser->options[i].name = CopyString(context, options[i].name);
      if (!parser->options[i].name) return kResultOutOfMemory;
      parser->options[i].id = options[i].id;
    }
  }
  // One flag per argument, index 0 included, although the searches start at index 1.
  parser->usedFlags = static_cast<std::uint8_t*>(MemAlloc(context, count, kMemZeroFill));
  if (!parser->usedFlags) return kResultOutOfMemory;
  return kResultOk;
}

const char* Current(const ArgParser* parser) { return parser->arguments[parser->index]; }

void NextArgument(ArgParser* parser) {
  ++parser->index;
  parser->position = 0;
}

}  // namespace

std::size_t StrSize(const char* s) { return s ? std::strlen(s) + 1 : 0; }

std::size_t StrLength(const char* s) { return s ? std::strlen(s) : 0; }

// Null counts as empty, and bytes compare as signed, so 'a' against 0xE9 gives 97 - (-23) = 120;
// "ab" against "ab" with n = 5 stops at the shared terminator and gives 0.
int StrNCompare(const char* a, const char* b, std::size_t n) {
  if (!a) a = "";
  if (!b) b = "";
  for (std::size_t i = 0; i < n; ++i) {
    const signed char ca = static_cast<signed char>(a[i]);
    const signed char cb = static_cast<signed char>(b[i]);
    if (ca != cb) return ca - cb;
    if (ca == 0) break;
  }
  return 0;
}

Result ArgParserCreate(MemoryContext* context, std::uint32_t argumentCount,
                       const char* const* arguments, const OptionSpec* options,
                       std::size_t optionCount, ArgParser** slot) {
  if (!context || !slot) return kResultBadParams;
  ArgParser* parser = static_cast<ArgParser*>(MemAlloc(context, sizeof(ArgParser), kMemZeroFill));
  if (!parser) return kResultOutOfMemory;
  parser->context = context;
  parser->argumentCount = argumentCount;
  const Result r = FillParser(parser, arguments, options, optionCount);
  if (r != kResultOk) {
    ReleaseParser(parser);
    return r;
  }
  // Index 1 skips the program path, so with zero or one argument both Next calls report
  // kResultNoMoreArgs at once.
  parser->index = 1;
  parser->position = 0;
  *slot = parser;
  return kResultOk;
}

Result ArgParserFree(ArgParser* parser) {
  if (!parser) return kResultBadParams;
  ReleaseParser(parser);
  return kResultOk;
}

Result ArgParserNextOperand(ArgParser* parser, char* buffer, std::size_t capacity,
                            std::size_t* length) {
  if (!parser) return kResultBadParams;
  if (length) *length = 0;
  if (parser->index >= parser->argumentCount) return kResultNoMoreArgs;
  // A finished cluster, or an empty argument at the index, is left behind.
  if (parser->position >= StrLength(Current(parser))) NextArgument(parser);
  std::uint32_t i = parser->index;
  while (i < parser->argumentCount && parser->usedFlags[i]) ++i;
  if (i >= parser->argumentCount) return kResultNoMoreArgs;
  const char* operand = parser->arguments[i];
  // An option blocks the operand search: for "-x file", this returns kResultOptionNext until "-x"
  // has been read.
  if (IsOptionArgument(operand)) return kResultOptionNext;
  if (length) *length = StrLength(operand);
  const std::size_t size = StrSize(operand);
  // The length is already reported and the flag is still clear, so the caller can retry with a
  // larger buffer.
  if (capacity < size) return kResultBufferTooSmall;
  // A null buffer only reports the operand and leaves it available.
  if (buffer) {
    std::memcpy(buffer, operand, size);
    parser->usedFlags[i] = 1;
  }
  return kResultOk;
}

Result ArgParserNextOption(ArgParser* parser, std::int32_t* id) {
  if (!parser || !id) return kResultBadParams;
  for (;;) {
    if (parser->index >= parser->argumentCount) return kResultNoMoreArgs;
    // The position has passed the end of the current argument, meaning its cluster is finished.
    if (parser->position >= StrLength(Current(parser))) {
      NextArgument(parser);
      if (parser->index >= parser->argumentCount) return kResultNoMoreArgs;
    }
    // Operands are left to ArgParserNextOperand.
    while (parser->index < parser->argumentCount && !IsOptionArgument(Current(parser)))
      NextArgument(parser);
    if (parser->index >= parser->argumentCount) return kResultNoMoreArgs;
    // Dashes: a long option is decided at once; inside a cluster they are
    // passed over.
    while (Current(parser)[parser->position] == '-') {
      const char* arg = Current(parser);
      // The index moves on before matching, but arg still points at the old argument; rows are
      // tried in order and the first match wins.
      if (StrNCompare(arg, "--", 2) == 0) {
        NextArgument(parser);
        for (std::uint64_t k = 0; k < parser->optionCount; ++k) {
          if (SameName(arg + 2, parser->options[k].name)) {
            *id = parser->options[k].id;
            return kResultOk;
          }
        }
        // Going on would read the following argument as a cluster of short
        // options; an unknown long option is an error of its own instead.
        return kResultBadParams;
      }
      // A leading single dash is stepped over, so for "-ab" the position becomes 1.
      ++parser->position;
    }
    // For "-ab", the first call returns 'a' with the position at 2 and the second returns 'b' with
    // it at 3. The third call finds 3 >= 3 and moves on. The sign extension makes bytes above 0x7F
    // negative ids.
    const char c = Current(parser)[parser->position];
    if (c != '\0') {
      ++parser->position;
      *id = static_cast<std::int32_t>(static_cast<signed char>(c));
      return kResultOk;
    }
    // The cluster ended in dashes: look again from the next argument.
  }
}

}  // namespace krv
