// The command-line stage: options and operands into a run request, which is
// then handed to the archive run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "app/arg_parser.h"
#include "base/reader_options.h"
#include "base/result_codes.h"

namespace krv {

constexpr std::int32_t kOptVersion = 1;
constexpr std::int32_t kOptOverwrite = 2;
constexpr std::int32_t kOptPassphrase = 3;
constexpr std::int32_t kOptNoGui = 4;
constexpr std::int32_t kOptHelp = 5;
constexpr std::int32_t kOptPassphraseFile = 6;
constexpr std::int32_t kOptList = 7;
constexpr std::int32_t kOptTest = 8;
constexpr std::int32_t kOptInclude = 9;
constexpr std::int32_t kOptVerbose = 10;

constexpr std::size_t kReaderOptionCount = 11;
extern const OptionSpec kReaderOptionTable[kReaderOptionCount];

// The passphrase copy from the command line: a heap string, wiped before it
// is freed. Non-copyable.
class PassphraseCopy {
 public:
  PassphraseCopy() = default;
  ~PassphraseCopy() { Release(); }
  PassphraseCopy(const PassphraseCopy&) = delete;
  PassphraseCopy& operator=(const PassphraseCopy&) = delete;
  // Replaces the copy with text converted to the archive's code page; false
  // (old copy gone, none held) when out of memory.
  bool Assign(const char* text);
  // The same for length bytes already in the archive's code page.
  bool AssignConverted(const char* text, std::size_t length);
  void Release();
  const char* get() const { return text_; }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
};

// Everything the archive run needs from the command line.
struct RunRequest {
  ReaderOptions options;
  std::string archivePath;
  std::string outputDir;
  PassphraseCopy passphrase;
};

using ArchiveRunner = std::function<Result(ReaderOptions& options, std::string& archivePath,
                                           std::string& outputDir, const char* passphrase)>;

// The argument loop. `argumentsExhausted` is set when the request is
// complete and the archive run is due; otherwise the result is final (0
// after the version or help box, else the failure, already reported).
// `operandCount` is the number of operands accepted so far.
Result ReadCommandLine(ArgParser* parser, RunRequest& request, std::uint16_t& operandCount,
                       bool& argumentsExhausted);

// The whole command-line stage: memory context, parser, argument loop, the
// run, the release. `operandCount` is the caller's counter of operands.
Result RunReader(int argc, const char* const* argv, std::uint16_t& operandCount,
                 const ArchiveRunner& runArchive);

}  // namespace krv
