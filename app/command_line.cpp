#include "app/command_line.h"

#include <cstring>
#include <sstream>

#include "app/memory_context.h"
#include "app/user_messages.h"
#include "platform/file_system.h"
#include "platform/first_line.h"
#include "platform/heap.h"
#include "platform/locked_buffer.h"

namespace krv {

const OptionSpec kReaderOptionTable[kReaderOptionCount] = {
    {"version", kOptVersion},       {"overwrite", kOptOverwrite}, {"pass", kOptPassphrase},
    {"passphrase", kOptPassphrase}, {"no-gui", kOptNoGui},        {"help", kOptHelp},
    {"passphrase-file", kOptPassphraseFile}, {"list", kOptList},
    {"test", kOptTest},             {"include", kOptInclude},     {"verbose", kOptVerbose},
};

namespace {

// 260 usable bytes for an operand and its terminator.
constexpr std::size_t kOperandCapacity = 260;

// Owners of the memory context and the parser; the release order of the
// command-line stage is spelled out in RunReader with reset().
class ContextOwner {
 public:
  ContextOwner() = default;
  ~ContextOwner() { reset(); }
  ContextOwner(const ContextOwner&) = delete;
  ContextOwner& operator=(const ContextOwner&) = delete;
  MemoryContext** slot() { return &context_; }
  MemoryContext* get() const { return context_; }
  void reset() {
    if (context_) MemDestroy(context_);
    context_ = nullptr;
  }

 private:
  MemoryContext* context_ = nullptr;
};

class ParserOwner {
 public:
  ParserOwner() = default;
  ~ParserOwner() { reset(); }
  ParserOwner(const ParserOwner&) = delete;
  ParserOwner& operator=(const ParserOwner&) = delete;
  ArgParser** slot() { return &parser_; }
  ArgParser* get() const { return parser_; }
  void reset() {
    if (parser_) ArgParserFree(parser_);
    parser_ = nullptr;
  }

 private:
  ArgParser* parser_ = nullptr;
};

// Composes a message in a text stream and shows it whole.
void Report(const ReaderOptions& options, const char* text, bool lineFeed) {
  std::ostringstream message;
  message << text;
  if (lineFeed) message << '\n' << std::flush;
  ShowErrorMessage(options, message.str());
}

void ReportOutOfMemory(const ReaderOptions& options) {
  Report(options, "Error: Out of memory.", false);
}

// The first line of the file named by operand becomes the passphrase, at
// most as long as one on the command line; the bytes read stay in locked
// memory that is wiped on the way out.
Result ReadPassphraseFile(RunRequest& request, const char* operand) {
  LockedBuffer line(kOperandCapacity);
  if (!line.data()) {
    ReportOutOfMemory(request.options);
    return kResultOutOfMemory;
  }
  std::size_t length = 0;
  switch (ReadFirstLine(operand, line.data(), kOperandCapacity, length)) {
    case FirstLineRead::Read:
      break;
    case FirstLineRead::CannotRead:
      Report(request.options,
             ("Error: Cannot read the passphrase file " + DisplayPath(operand) + ".").c_str(),
             true);
      return kResultBadParams;
    case FirstLineRead::TooLong:
      Report(request.options,
             ("Error: The passphrase in " + DisplayPath(operand) + " is too long.").c_str(), true);
      return kResultBadParams;
  }
  length = TextToArchiveInPlace(line.data(), length);
  if (!request.passphrase.AssignConverted(line.data(), length)) {
    ReportOutOfMemory(request.options);
    return kResultOutOfMemory;
  }
  return kResultOk;
}

Result AcceptOperand(RunRequest& request, const char* operand, std::uint16_t& operandCount) {
  if (operandCount == 0) {
    request.archivePath = operand;
  } else if (operandCount == 1) {
    request.outputDir = operand;
    if (!PathExists(request.outputDir)) {
      Report(request.options, "Error: Specified output directory does not exist.", true);
      return kResultBadParams;
    }
  } else {
    ShowUsage(request.options);
    return kResultBadParams;
  }
  ++operandCount;
  return kResultOk;
}

// Acts on one option id. `stop` ends the loop with the returned result.
Result ApplyOption(ArgParser* parser, RunRequest& request, std::int32_t id, char* operand,
                   bool& stop) {
  switch (id) {
    case kOptVersion:
      ShowVersion();
      stop = true;
      return kResultOk;
    case kOptOverwrite:
      request.options.overwrite = true;
      return kResultOk;
    case kOptPassphrase:
      if (ArgParserNextOperand(parser, operand, kOperandCapacity, nullptr) != kResultOk) break;
      if (!request.passphrase.Assign(operand)) {
        ReportOutOfMemory(request.options);
        stop = true;
        return kResultOutOfMemory;
      }
      return kResultOk;
    case kOptNoGui:
      request.options.noGui = true;
      return kResultOk;
    case kOptHelp:
      ShowHelp();
      stop = true;
      return kResultOk;
    case kOptPassphraseFile: {
      if (ArgParserNextOperand(parser, operand, kOperandCapacity, nullptr) != kResultOk) break;
      const Result r = ReadPassphraseFile(request, operand);
      if (r != kResultOk) stop = true;
      return r;
    }
    case kOptList:
      request.options.mode = RunMode::List;
      return kResultOk;
    case kOptTest:
      request.options.mode = RunMode::Test;
      return kResultOk;
    case kOptInclude:
      if (ArgParserNextOperand(parser, operand, kOperandCapacity, nullptr) != kResultOk) break;
      // Entry paths are in the archive's code page, and so is the pattern.
      request.options.includes.push_back(CommandLineTextToArchive(operand));
      return kResultOk;
    case kOptVerbose:
      request.options.verbose = true;
      return kResultOk;
    default:
      break;
  }
  ShowUsage(request.options);
  stop = true;
  return kResultBadParams;
}

Result ReadArguments(ArgParser* parser, RunRequest& request, std::uint16_t& operandCount,
                     char* operand, bool& argumentsExhausted) {
  for (;;) {
    const Result r = ArgParserNextOperand(parser, operand, kOperandCapacity, nullptr);
    if (r == kResultOk) {
      const Result accepted = AcceptOperand(request, operand, operandCount);
      if (accepted != kResultOk) return accepted;
    } else if (r == kResultOptionNext) {
      std::int32_t id = 0;
      // A short option reports its character code, and the control
      // characters 1-4 would pass for option ids: after a long option the
      // parser's position is back at 0, inside a cluster it is not.
      if (ArgParserNextOption(parser, &id) != kResultOk || parser->position != 0) {
        ShowUsage(request.options);
        return kResultBadParams;
      }
      bool stop = false;
      const Result applied = ApplyOption(parser, request, id, operand, stop);
      if (stop) return applied;
    } else if (r == kResultNoMoreArgs) {
      argumentsExhausted = true;
      return kResultOk;
    } else {
      ShowUsage(request.options);
      return kResultBadParams;
    }
  }
}

}  // namespace

bool PassphraseCopy::Assign(const char* text) {
  // Archives hash the passphrase in the Windows code page.
  std::string converted = CommandLineTextToArchive(text);
  const bool assigned = AssignConverted(converted.c_str(), converted.size());
  SecureWipe(&converted[0], converted.size());
  return assigned;
}

bool PassphraseCopy::AssignConverted(const char* text, std::size_t length) {
  Release();
  const std::size_t size = length + 1;
  char* copy = static_cast<char*>(HeapAllocZeroed(size));
  if (!copy) return false;
  std::memcpy(copy, text, length);
  text_ = copy;
  size_ = size;
  return true;
}

void PassphraseCopy::Release() {
  if (!text_) return;
  SecureWipe(text_, size_);
  HeapFree(text_);
  text_ = nullptr;
  size_ = 0;
}

Result ReadCommandLine(ArgParser* parser, RunRequest& request, std::uint16_t& operandCount,
                       bool& argumentsExhausted) {
  argumentsExhausted = false;
  char operand[kOperandCapacity + 1] = {};
  const Result r = ReadArguments(parser, request, operandCount, operand, argumentsExhausted);
  // The buffer may have held the passphrase.
  SecureWipe(operand, sizeof operand);
  return r;
}

Result RunReader(int argc, const char* const* argv, std::uint16_t& operandCount,
                 const ArchiveRunner& runArchive) {
  RunRequest request;
  ContextOwner context;
  ParserOwner parser;
  Result result = MemCreateDefault(0, context.slot());
  if (result == kResultOk)
    result = ArgParserCreate(context.get(), argc < 0 ? 0 : static_cast<std::uint32_t>(argc),
                             argv, kReaderOptionTable, kReaderOptionCount, parser.slot());
  if (result == kResultOutOfMemory) {
    ReportOutOfMemory(request.options);
  } else if (result != kResultOk) {
    // An argument vector the parser cannot take.
    ShowUsage(request.options);
    result = kResultBadParams;
  } else {
    bool exhausted = false;
    result = ReadCommandLine(parser.get(), request, operandCount, exhausted);
    if (exhausted)
      result = runArchive(request.options, request.archivePath, request.outputDir,
                          request.passphrase.get());
  }
  parser.reset();
  request.passphrase.Release();
  context.reset();
  return result;
}

}  // namespace krv
