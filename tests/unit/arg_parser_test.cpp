// The option parser: a table of argument vectors, each run through a script
// of operand and option calls with the expected results; then creation
// failures, buffer sizes and the string helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/arg_parser.h"
#include "app/command_line.h"

namespace krv {
namespace {

// Owns one default memory context for the length of a test and destroys it on scope exit; copying
// is deleted so two holders never destroy the same context.
class ContextHolder {
 public:
  ContextHolder() { MemCreateDefault(0, &context_); }
  ~ContextHolder() { MemDestroy(context_); }
  ContextHolder(const ContextHolder&) = delete;
  ContextHolder& operator=(const ContextHolder&) = delete;
  MemoryContext* get() const { return context_; }

 private:
  MemoryContext* context_ = nullptr;
};

// One call of a script: an operand call (expecting a text) or an option
// call (expecting an id); `result` is the expected code.
struct Step {
  enum Kind { Operand, Option } kind;
  Result result;
  const char* text;  // Operand with result 0
  std::int32_t id;   // Option with result 0
};

// Builders for script steps: Op and Opt expect success with a given text or id, while OpGives and
// OptGives expect only a result code, so their text and id are left null and zero.
Step Op(const char* text) { return {Step::Operand, kResultOk, text, 0}; }
Step OpGives(Result r) { return {Step::Operand, r, nullptr, 0}; }
Step Opt(std::int32_t id) { return {Step::Option, kResultOk, nullptr, id}; }
Step OptGives(Result r) { return {Step::Option, r, nullptr, 0}; }

// One row of the table: `what` labels failure messages, and the steps run in order against one
// parser built from the program path plus `args`.
struct Script {
  const char* what;
  std::vector<const char*> args;  // after the program path
  std::vector<Step> steps;
};

TEST(ArgParser, Scripts) {
  // Each row shows how the two calls share one position: an operand call that lands on an option
  // gives kResultOptionNext without moving, so the next option call still sees it. In "cluster
  // then operand", the operand call after 'a' stops at the pending 'b', and only then is "x"
  // given.
  const Script scripts[] = {
      {"program path only", {}, {OpGives(kResultNoMoreArgs), OptGives(kResultNoMoreArgs)}},
      {"lone dash is an operand", {"-"}, {Op("-"), OpGives(kResultNoMoreArgs)}},
      {"empty argument at the index is passed over", {"", "x"}, {Op("x"), OpGives(kResultNoMoreArgs)}},
      {"empty argument after an operand is an operand", {"a", "", "b"}, {Op("a"), Op(""), Op("b")}},
      {"no-gui", {"--no-gui"}, {OpGives(kResultOptionNext), Opt(kOptNoGui), OpGives(kResultNoMoreArgs)}},
      {"version, overwrite", {"--version", "--overwrite"}, {Opt(kOptVersion), Opt(kOptOverwrite), OptGives(kResultNoMoreArgs)}},
      {"pass and passphrase share an id", {"--pass", "--passphrase"}, {Opt(kOptPassphrase), Opt(kOptPassphrase)}},
      {"case matters", {"--No-gui", "--no-gui"}, {OptGives(kResultBadParams), Opt(kOptNoGui)}},
      {"nothing may be attached", {"--no-gui=1"}, {OptGives(kResultBadParams), OptGives(kResultNoMoreArgs)}},
      {"bare double dash", {"--"}, {OpGives(kResultOptionNext), OptGives(kResultBadParams), OpGives(kResultNoMoreArgs)}},
      // The operand after an unknown long option stays an operand, not a
      // cluster of short options.
      {"unknown long option, then operand", {"--bogus", "x"}, {OptGives(kResultBadParams), Op("x"), OptGives(kResultNoMoreArgs)}},
      {"cluster", {"-ab"}, {Opt('a'), Opt('b'), OptGives(kResultNoMoreArgs)}},
      {"dash inside a cluster", {"-a-b"}, {Opt('a'), Opt('b'), OptGives(kResultNoMoreArgs)}},
      {"cluster ending in a dash", {"-a-", "-c"}, {Opt('a'), Opt('c'), OptGives(kResultNoMoreArgs)}},
      {"cluster then operand", {"-ab", "x"}, {Opt('a'), OpGives(kResultOptionNext), Opt('b'), Op("x")}},
      {"high byte is signed", {"-\xE9"}, {Opt(static_cast<std::int32_t>(static_cast<signed char>('\xE9')))}},
      {"operands around an option",
       {"a", "--overwrite", "b"},
       {Op("a"), OpGives(kResultOptionNext), Opt(kOptOverwrite), Op("b"), OpGives(kResultNoMoreArgs)}},
      // The index alone decides: operands an option call moves past are gone.
      {"option call moves past operands", {"a", "--no-gui", "b"}, {Opt(kOptNoGui), Op("b"), OpGives(kResultNoMoreArgs)}},
      {"pass then its operand", {"--pass", "pw", "arc"}, {OpGives(kResultOptionNext), Opt(kOptPassphrase), Op("pw"), Op("arc")}},
      {"passphrase skips an empty argument", {"--passphrase", "", "arc"}, {Opt(kOptPassphrase), Op("arc"), OpGives(kResultNoMoreArgs)}},
  };
  // One context serves every script; each parser is freed before the next is created.
  ContextHolder context;
  for (const Script& s : scripts) {
    // The parser is handed the program path first, and the empty-args row shows that it never
    // gives that path back as an operand.
    std::vector<const char*> argv{"prog"};
    argv.insert(argv.end(), s.args.begin(), s.args.end());
    ArgParser* parser = nullptr;
    ASSERT_EQ(ArgParserCreate(context.get(), static_cast<std::uint32_t>(argv.size()), argv.data(),
                              kReaderOptionTable, kReaderOptionCount, &parser),
              kResultOk)
        << s.what;
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
      const Step& step = s.steps[i];
      if (step.kind == Step::Operand) {
        // The buffer has 261 bytes but the call is told 260, so the last byte stays zero and STREQ
        // always finds a terminator, even if the call writes the full capacity.
        char buffer[261] = {};
        // A value no step expects, so the failure branch proves a failed operand call writes 0 to
        // the length rather than leaving it alone.
        std::size_t length = 99;
        ASSERT_EQ(ArgParserNextOperand(parser, buffer, 260, &length), step.result)
            << s.what << ", step " << i;
        if (step.result == kResultOk) {
          EXPECT_STREQ(buffer, step.text) << s.what << ", step " << i;
          // The reported length leaves out the terminator: "x" gives 1.
          EXPECT_EQ(length, std::string(step.text).size());
        } else {
          EXPECT_EQ(length, 0u);
        }
      } else {
        // The id is only compared on success; on failure whatever the call left is not checked.
        std::int32_t id = 0;
        ASSERT_EQ(ArgParserNextOption(parser, &id), step.result) << s.what << ", step " << i;
        if (step.result == kResultOk) {
          EXPECT_EQ(id, step.id) << s.what << ", step " << i;
        }
      }
    }
    EXPECT_EQ(ArgParserFree(parser), kResultOk);
  }
}

// A count of zero with null vectors and no option table is accepted and has nothing to give to
// either call.
TEST(ArgParser, ArgumentCountZeroHasNothingToGive) {
  ContextHolder context;
  ArgParser* parser = nullptr;
  ASSERT_EQ(ArgParserCreate(context.get(), 0, nullptr, nullptr, 0, &parser), kResultOk);
  std::int32_t id = 0;
  EXPECT_EQ(ArgParserNextOperand(parser, nullptr, 0, nullptr), kResultNoMoreArgs);
  EXPECT_EQ(ArgParserNextOption(parser, &id), kResultNoMoreArgs);
  EXPECT_EQ(ArgParserFree(parser), kResultOk);
}

// Shows that the capacity must hold the operand plus its terminator, that a refused call consumes
// nothing, and that the length is reported either way.
TEST(ArgParser, BufferCapacity) {
  ContextHolder context;
  const std::string ten(10, 'x');
  const char* argv[] = {"prog", ten.c_str(), "y"};
  ArgParser* parser = nullptr;
  // A null table with count 0 means no long options are known; both arguments here are operands.
  ASSERT_EQ(ArgParserCreate(context.get(), 3, argv, nullptr, 0, &parser), kResultOk);
  // Pre-filled so the refused call below can be shown to write nothing into the buffer.
  char buffer[16] = "untouched";
  std::size_t length = 0;
  // One byte short: refused, buffer untouched, operand still there.
  EXPECT_EQ(ArgParserNextOperand(parser, buffer, 10, &length), kResultBufferTooSmall);
  EXPECT_EQ(length, 10u);
  EXPECT_STREQ(buffer, "untouched");
  // A null buffer only reports.
  EXPECT_EQ(ArgParserNextOperand(parser, nullptr, 100, &length), kResultOk);
  EXPECT_EQ(length, 10u);
  // The capacity is checked even when no buffer is given, so 10 is refused here as it was with a
  // buffer.
  EXPECT_EQ(ArgParserNextOperand(parser, nullptr, 10, &length), kResultBufferTooSmall);
  // Exactly length + 1 fits.
  EXPECT_EQ(ArgParserNextOperand(parser, buffer, 11, nullptr), kResultOk);
  EXPECT_EQ(ten, buffer);
  // The second operand "y" needs exactly 2 bytes.
  EXPECT_EQ(ArgParserNextOperand(parser, buffer, 2, &length), kResultOk);
  EXPECT_STREQ(buffer, "y");
  EXPECT_EQ(ArgParserFree(parser), kResultOk);
}

TEST(ArgParser, NullArguments) {
  ContextHolder context;
  const char* argv[] = {"prog", nullptr};
  // A table entry with a null name makes creation fail even though the first entry is valid.
  const OptionSpec badTable[] = {{"ok", 1}, {nullptr, 2}};
  ArgParser* parser = reinterpret_cast<ArgParser*>(&parser);
  ArgParser* const untouched = parser;
  EXPECT_EQ(ArgParserCreate(nullptr, 1, argv, nullptr, 0, &parser), kResultBadParams);
  EXPECT_EQ(ArgParserCreate(context.get(), 2, argv, nullptr, 0, &parser), kResultBadParams);
  EXPECT_EQ(ArgParserCreate(context.get(), 1, nullptr, nullptr, 0, &parser), kResultBadParams);
  EXPECT_EQ(ArgParserCreate(context.get(), 1, argv, badTable, 2, &parser), kResultBadParams);
  EXPECT_EQ(parser, untouched);

  std::int32_t id = 0;
  EXPECT_EQ(ArgParserFree(nullptr), kResultBadParams);
  EXPECT_EQ(ArgParserNextOperand(nullptr, nullptr, 0, nullptr), kResultBadParams);
  EXPECT_EQ(ArgParserNextOption(nullptr, &id), kResultBadParams);
  ASSERT_EQ(ArgParserCreate(context.get(), 1, argv, nullptr, 0, &parser), kResultOk);
  // A valid parser with a null id pointer is still refused.
  EXPECT_EQ(ArgParserNextOption(parser, nullptr), kResultBadParams);
  ArgParserFree(parser);
}

// Counts live blocks so that every failure during creation can be shown to
// leave nothing allocated.
struct CountingHeap {
  // Allocations seen so far, including the failed one.
  int allocations = 0;
  // Blocks handed out and not yet released.
  int live = 0;
  // 1-based number of the allocation to refuse; 0 never matches because the counter is already 1
  // on the first call.
  int failAt = 0;
};

// Refuses exactly allocation number failAt and serves every other one with malloc; `u` carries the
// CountingHeap address set in the test's userData.
void* CountAllocate(MemoryContext*, std::uintptr_t u, std::size_t size, std::uint32_t) {
  CountingHeap& h = *reinterpret_cast<CountingHeap*>(u);
  if (++h.allocations == h.failAt) return nullptr;
  ++h.live;
  return std::malloc(size);
}
// Reallocation and both secure calls never hand out memory, so only allocate and release count
// toward `live`.
Result CountReallocate(MemoryContext*, std::uintptr_t, void**, std::size_t, std::uint32_t,
                       std::size_t) {
  return kResultOutOfMemory;
}
Result CountRelease(MemoryContext*, std::uintptr_t u, void* p, std::size_t) {
  --reinterpret_cast<CountingHeap*>(u)->live;
  std::free(p);
  return kResultOk;
}
void* CountSecureAllocate(MemoryContext*, std::uintptr_t, std::size_t, std::uint32_t,
                          std::uint8_t*) {
  return nullptr;
}
Result CountSecureRelease(MemoryContext*, std::uintptr_t, void*, std::size_t, std::uint8_t) {
  return kResultOk;
}

// Fails creation at each allocation in turn until it succeeds, checking each failure returns out
// of memory, leaves the out pointer null and frees every block it had taken.
TEST(ArgParser, EveryFailedAllocationLeavesNothingBehind) {
  const char* argv[] = {"prog", "--pass", "pw", "archive.vxa"};
  for (int failAt = 1;; ++failAt) {
    CountingHeap heap;
    MemoryParams p = {};
    p.size = 128;
    p.allocate = CountAllocate;
    p.reallocate = CountReallocate;
    p.release = CountRelease;
    p.secureAllocate = CountSecureAllocate;
    p.secureRelease = CountSecureRelease;
    p.userData = reinterpret_cast<std::uintptr_t>(&heap);
    MemoryContext* context = nullptr;
    ASSERT_EQ(MemCreate(&p, &context), kResultOk);
    // The context already made allocation 1, so the creation's k-th allocation is number k + 1.
    // Example: failAt 3 refuses allocation 4, the creation's third.
    heap.failAt = failAt + 1;  // the context record is allocation 1
    ArgParser* parser = nullptr;
    const Result r = ArgParserCreate(context, 4, argv, kReaderOptionTable, kReaderOptionCount, &parser);
    if (r == kResultOk) {
      // record, argument array, 4 arguments, table, 11 names, flags
      EXPECT_EQ(failAt, 20);
      EXPECT_EQ(ArgParserFree(parser), kResultOk);
      // After freeing the parser only the context record is still live.
      EXPECT_EQ(heap.live, 1);
      MemDestroy(context);
      break;
    }
    EXPECT_EQ(r, kResultOutOfMemory) << failAt;
    EXPECT_EQ(parser, nullptr);
    EXPECT_EQ(heap.live, 1) << failAt;  // the context record alone
    MemDestroy(context);
    // Bounds the loop if creation never succeeds, so the test fails rather than hangs.
    ASSERT_LT(failAt, 100);
  }
}

TEST(StringHelpers, SizesLengthsComparisons) {
  // StrSize counts the terminator and gives 0 for null; StrLength does not count it.
  EXPECT_EQ(StrSize(nullptr), 0u);
  EXPECT_EQ(StrSize(""), 1u);
  EXPECT_EQ(StrSize("abc"), 4u);
  EXPECT_EQ(StrLength(nullptr), 0u);
  EXPECT_EQ(StrLength("abc"), 3u);

  struct Case {
    const char* a;
    const char* b;
    std::size_t n;
    int sign;
  };
  // A null string compares as empty: null vs "" gives 0 and "a" vs null is positive. A count of 0
  // gives 0 without reading either string, and the count stops before the first difference in
  // "abc"/"abd" with 2.
  const Case cases[] = {
      {"--x", "--", 2, 0},   {"-x", "--", 2, 1},     {"ab", "ab", 5, 0},
      {"ab", "abc", 5, -1},  {"abc", "abd", 2, 0},   {"abc", "abd", 3, -1},
      {nullptr, "", 3, 0},   {nullptr, nullptr, 3, 0}, {"a", nullptr, 1, 1},
      {"\x80", "a", 1, -1},  // bytes compare as signed
      {"x", "y", 0, 0},
  };
  for (const Case& c : cases) {
    const int r = StrNCompare(c.a, c.b, c.n);
    // Only the sign is compared here, since the magnitude is the byte difference checked below.
    EXPECT_EQ((r > 0) - (r < 0), c.sign)
        << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)") << " / " << c.n;
  }
  // The value is the difference of the first differing bytes.
  EXPECT_EQ(StrNCompare("-x", "--", 2), 'x' - '-');
  // The byte 0x80 read as signed is -128, and 'a' is 97, so the value is -225.
  EXPECT_EQ(StrNCompare("\x80", "a", 1), -128 - 'a');
}

}  // namespace
}  // namespace krv
