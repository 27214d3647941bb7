// The option parser and the argument loop on arbitrary argument vectors.
// Input: one control byte (which allocation fails, what the archive run
// answers), then the arguments, separated by NUL bytes.
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "fuzz/fuzz_check.h"
#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "platform/message_box.h"

namespace {

constexpr krv::Result kRunResults[] = {
    krv::kResultOk,          krv::kResultBadParams,      krv::kResultOutOfMemory,
    krv::kResultFileExists,  krv::kResultCantCreateFile, krv::kResultUserCancel,
    krv::kResultBadPassphrase};
constexpr std::size_t kMaxArguments = 24;

struct Boxes {
  int warnings = 0;
  int notices = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned failAlloc = data[0] & 0x0F;
  const krv::Result runResult = kRunResults[(data[0] >> 4) % 7];

  std::vector<std::string> args{"krvreader"};
  std::string current;
  for (std::size_t i = 1; i < size && args.size() < kMaxArguments; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (size > 1 && args.size() < kMaxArguments) args.push_back(current);
  std::vector<const char*> argv;
  bool noGuiGiven = false;
  bool passphraseFile = false;
  bool dash = false;
  for (const auto& a : args) {
    argv.push_back(a.c_str());
    if (a == "--no-gui") noGuiGiven = true;
    if (a == "--passphrase-file") passphraseFile = true;
    if (a == "-") dash = true;
  }
  // "--passphrase-file -" would wait for the fuzzer's own standard input.
  if (passphraseFile && dash) return 0;

  Boxes boxes;
  krv::SetBoxSink([&boxes](krv::BoxKind kind, const std::string&, const std::string&) {
    if (kind == krv::BoxKind::Warning) ++boxes.warnings;
    else ++boxes.notices;
  });
  krv::FaultReset();
  if (failAlloc) krv::FaultArm(krv::FaultOp::Alloc, failAlloc);

  int runs = 0;
  std::uint16_t operandCount = 0;
  const krv::Result result = krv::RunReader(
      static_cast<int>(argv.size()), argv.data(), operandCount,
      [&](krv::ReaderOptions&, std::string& archivePath, std::string& outputDir,
          const char* passphrase) {
        ++runs;
        KRV_FUZZ_CHECK(operandCount <= 2);
        KRV_FUZZ_CHECK(outputDir.empty() || krv::PathExists(outputDir));
        KRV_FUZZ_CHECK(operandCount < 1 || archivePath.size() <= 259);
        KRV_FUZZ_CHECK(!passphrase || std::strlen(passphrase) <= 259);
        return runResult;
      });
  krv::FaultReset();
  krv::SetBoxSink(nullptr);

  KRV_FUZZ_CHECK(krv::IsKnownResult(result));
  KRV_FUZZ_CHECK(runs <= 1);
  if (runs == 1) {
    // The run's answer is the program's result, and the stage adds no box.
    KRV_FUZZ_CHECK(result == runResult);
    KRV_FUZZ_CHECK(boxes.warnings == 0 && boxes.notices == 0);
  } else if (result == krv::kResultOk) {
    // Only --version and --help stop early with success, and show their
    // box once.
    KRV_FUZZ_CHECK(boxes.notices == 1);
  } else {
    KRV_FUZZ_CHECK(result == krv::kResultBadParams || result == krv::kResultOutOfMemory);
    KRV_FUZZ_CHECK(failAlloc != 0 || result != krv::kResultOutOfMemory);
    // Every stop is reported unless console mode was asked for.
    KRV_FUZZ_CHECK(noGuiGiven || boxes.warnings >= 1);
    KRV_FUZZ_CHECK(boxes.notices == 0);
  }
  return 0;
}
