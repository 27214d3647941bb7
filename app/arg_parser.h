// A small command-line parser driven in a loop: it answers which operand
// comes next and which option comes next, each in its own call. Options and
// operands may be mixed in any order. It returns ids and result codes and
// never decides what an option means. All of its storage comes from a
// memory context.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/memory_context.h"
#include "base/result_codes.h"

namespace krv {

// One long option: its name without the two dashes and the id reported for
// it. Id 0 is not usable. Rows may share an id; the first matching row wins.
struct OptionSpec {
  const char* name;
  std::int32_t id;
};

struct ArgParser {
  MemoryContext* context;
  std::uint32_t argumentCount;  // the program path included
  char** arguments;             // private copies
  OptionSpec* options;          // private copy of the table; null when empty
  std::uint64_t optionCount;
  std::uint32_t index;     // the current argument; starts at 1
  std::uint32_t position;  // inside a cluster of short options
  std::uint8_t* usedFlags; // 1 once handed out as an operand
};

// Byte counts; every helper accepts null.
std::size_t StrSize(const char* s);    // with the terminator; 0 for null
std::size_t StrLength(const char* s);  // without the terminator; 0 for null
// 0 when the first n characters are equal or both strings end together
// before n, else the difference of the first differing (signed) bytes.
int StrNCompare(const char* a, const char* b, std::size_t n);

// On failure the slot is not written and nothing stays allocated.
Result ArgParserCreate(MemoryContext* context, std::uint32_t argumentCount,
                       const char* const* arguments, const OptionSpec* options,
                       std::size_t optionCount, ArgParser** slot);
Result ArgParserFree(ArgParser* parser);

// The next operand not yet handed out, copied with its terminator into
// buffer (capacity bytes) and marked used. A null buffer only reports it.
// kResultOptionNext when an option comes first; kResultBufferTooSmall
// leaves the operand available; *length (if given) gets its length.
Result ArgParserNextOperand(ArgParser* parser, char* buffer, std::size_t capacity,
                            std::size_t* length);
// The next option: a long option's table id, or a short option's character
// code (one per call for a cluster such as -ab). A long option that matches
// no row (the bare "--" included) is consumed and gives kResultBadParams.
Result ArgParserNextOption(ArgParser* parser, std::int32_t* id);

}  // namespace krv
