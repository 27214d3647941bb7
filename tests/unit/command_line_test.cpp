// The command-line stage driven with argument vectors: the run request that
// reaches the archive run, or the result and the boxes that stop it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/user_messages.h"
#include "extraction_fixture.h"
#include "platform/fault_injection.h"
#include "platform/message_box.h"

namespace krv {
namespace {

const char kErrorTitle[] = "Orvane Server Archive Reader Error";
const char kMissingDir[] = "Error: Specified output directory does not exist.\n";
const char kOutOfMemory[] = "Error: Out of memory.";
const char kVersionBanner[] = "Orvane Server Archive Reader version 9.0.0";

// One message box as the sink received it.
struct Box {
  BoxKind kind;
  std::string title;
  std::string text;
};

// What the archive run was handed.
struct Seen {
  bool called = false;
  ReaderOptions options;
  std::string archivePath;
  std::string outputDir;
  bool hasPassphrase = false;
  std::string passphrase;
};

// Collects every box shown during a run and records what the archive run receives, so each test
// can see whether the stage stopped and with what.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets fault injection so an allocation failure armed in one test never fires in another.
    FaultReset();
    SetBoxSink([this](BoxKind kind, const std::string& title, const std::string& text) {
      boxes.push_back({kind, title, text});
    });
  }
  void TearDown() override {
    // Removes the sink before the fixture goes away, so a later box does not reach this object's
    // captured `this`.
    SetBoxSink(nullptr);
    FaultReset();
  }

  // Each case stops the run before the archive run: with its error box, or
  // with the one box of the given kind and text (--version, --help).
  template <typename Cases>
  void ExpectStops(const Cases& cases, BoxKind kind, const char* text) {
    // A case whose `shown` is non-null expects that error box text; one with null `shown` expects
    // the stopping box of the given kind, text and plain title.
    for (const auto& c : cases) {
      boxes.clear();
      EXPECT_EQ(Run(c.args), c.result) << c.what;
      EXPECT_FALSE(seen.called) << c.what;
      ASSERT_EQ(boxes.size(), 1u) << c.what;
      if (c.shown) {
        EXPECT_EQ(boxes[0].text, c.shown) << c.what;
      } else {
        EXPECT_EQ(boxes[0].kind, kind) << c.what;
        EXPECT_EQ(boxes[0].title, "Orvane Server Archive Reader") << c.what;
        EXPECT_EQ(boxes[0].text, text) << c.what;
      }
    }
  }

  // Runs with a fresh operand counter unless one is given.
  Result Run(std::vector<const char*> args, std::uint16_t* counter = nullptr) {
    // Puts a program name in front, as the stage expects a full argument vector.
    args.insert(args.begin(), "krvreader");
    std::uint16_t fresh = 0;
    seen = Seen();
    // The counter is passed as an lvalue: the local zero when none is given, or the caller's
    // variable, which the run updates across calls.
    return RunReader(static_cast<int>(args.size()), args.data(), counter ? *counter : fresh,
                     [this](ReaderOptions& options, std::string& archive, std::string& dir,
                            const char* passphrase) {
                       // Copies what the runner receives so each test can compare it after the
                       // run.
                       seen.called = true;
                       seen.options = options;
                       seen.archivePath = archive;
                       seen.outputDir = dir;
                       seen.hasPassphrase = passphrase != nullptr;
                       if (passphrase) seen.passphrase = passphrase;
                       return kRunnerResult;
                     });
  }

  // A result no parsing path returns, so seeing it proves the archive run was reached and its
  // result passed back unchanged.
  static constexpr Result kRunnerResult = kResultBadPassphrase;
  std::vector<Box> boxes;
  Seen seen;
};

struct RunCase {
  const char* what;
  std::vector<const char*> args;
  const char* archive;
  const char* outputDir;
  const char* passphrase;  // null: none handed on
  bool overwrite;
  bool noGui;
};

TEST_F(CommandLineTest, CompleteRequestsReachTheArchiveRun) {
  const std::string longest(259, 'p');
  // In "empty argument skipped by --passphrase", the empty argument is passed over and "a" becomes
  // the passphrase, leaving no archive path.
  const RunCase cases[] = {
      {"nothing but no-gui", {"--no-gui"}, "", "", nullptr, false, true},
      {"everything", {"a.vxa", ".", "--overwrite", "--pass", "pw"}, "a.vxa", ".", "pw", true, false},
      {"options first", {"--no-gui", "--passphrase", "pw", "--overwrite", "a.vxa"}, "a.vxa", "", "pw", true, true},
      {"the later passphrase wins", {"--pass", "one", "--passphrase", "two", "a"}, "a", "", "two", false, false},
      {"empty argument skipped by --passphrase", {"--passphrase", "", "a"}, "", "", "a", false, false},
      {"empty argument before the first operand", {"", "a"}, "a", "", nullptr, false, false},
      {"lone dash is an archive path", {"-"}, "-", "", nullptr, false, false},
      {"259 bytes fit", {longest.c_str(), "--pass", longest.c_str()}, longest.c_str(), "", longest.c_str(), false, false},
  };
  for (const RunCase& c : cases) {
    boxes.clear();
    EXPECT_EQ(Run(c.args), kRunnerResult) << c.what;
    ASSERT_TRUE(seen.called) << c.what;
    EXPECT_EQ(seen.archivePath, c.archive) << c.what;
    EXPECT_EQ(seen.outputDir, c.outputDir) << c.what;
    EXPECT_EQ(seen.hasPassphrase, c.passphrase != nullptr) << c.what;
    if (c.passphrase) {
      EXPECT_EQ(seen.passphrase, c.passphrase) << c.what;
    }
    EXPECT_EQ(seen.options.overwrite, c.overwrite) << c.what;
    EXPECT_EQ(seen.options.noGui, c.noGui) << c.what;
    EXPECT_TRUE(boxes.empty()) << c.what;
  }
}

// The output directory check passes for an existing plain file, not only a directory.
TEST_F(CommandLineTest, AnExistingFileIsAnAcceptableOutputDirectory) {
  const char* name = "krv_command_line_test.tmp";
  std::FILE* f = std::fopen(name, "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(Run({"a.vxa", name}), kRunnerResult);
  std::remove(name);
  EXPECT_TRUE(seen.called);
  EXPECT_EQ(seen.outputDir, name);
}

struct StopCase {
  const char* what;
  std::vector<const char*> args;
  Result result;
  const char* shown;  // text of the one error box; null: none
};

TEST_F(CommandLineTest, RefusedCommandLines) {
  const std::string tooLong(260, 'p');
  // A null `shown` means the stage stops with no box at all, as when --no-gui was already parsed.
  const StopCase cases[] = {
      {"short option", {"-v"}, kResultBadParams, kUsageText},
      {"short option cluster", {"a", "-xy"}, kResultBadParams, kUsageText},
      {"short option with the code of an option id", {"-\x04", "-\x01"}, kResultBadParams, kUsageText},
      {"unknown long option", {"--bogus", "a"}, kResultBadParams, kUsageText},
      {"bare double dash", {"--"}, kResultBadParams, kUsageText},
      {"attached value", {"--no-gui=1"}, kResultBadParams, kUsageText},
      {"usage is silent in console mode", {"--no-gui", "-x"}, kResultBadParams, nullptr},
      {"pass as the last argument", {"a", "--pass"}, kResultBadParams, kUsageText},
      {"pass followed by an option", {"--pass", "--no-gui", "pw"}, kResultBadParams, kUsageText},
      {"three operands", {"a", ".", "c"}, kResultBadParams, kUsageText},
      {"operand of 260 bytes", {tooLong.c_str()}, kResultBadParams, kUsageText},
      {"passphrase of 260 bytes", {"--pass", tooLong.c_str()}, kResultBadParams, kUsageText},
      {"missing output directory", {"a", "no-such-dir-krv"}, kResultBadParams, kMissingDir},
      {"empty output directory", {"a", ""}, kResultBadParams, kMissingDir},
      // --no-gui takes effect when it is parsed, not before.
      {"no-gui after the missing directory", {"a", "no-such-dir-krv", "--no-gui"}, kResultBadParams, kMissingDir},
      {"no-gui before the missing directory", {"--no-gui", "a", "no-such-dir-krv"}, kResultBadParams, nullptr},
  };
  for (const StopCase& c : cases) {
    boxes.clear();
    EXPECT_EQ(Run(c.args), c.result) << c.what;
    EXPECT_FALSE(seen.called) << c.what;
    if (c.shown) {
      ASSERT_EQ(boxes.size(), 1u) << c.what;
      EXPECT_EQ(boxes[0].kind, BoxKind::Warning) << c.what;
      EXPECT_EQ(boxes[0].title, kErrorTitle) << c.what;
      EXPECT_EQ(boxes[0].text, c.shown) << c.what;
    } else {
      EXPECT_TRUE(boxes.empty()) << c.what;
    }
  }
}

// --version stops with a Notice box as soon as it is parsed; only an error found earlier in the
// vector stops the run first.
TEST_F(CommandLineTest, VersionStopsTheRun) {
  const StopCase cases[] = {
      {"alone", {"--version"}, kResultOk, nullptr},
      {"also in console mode", {"--no-gui", "--version"}, kResultOk, nullptr},
      {"later arguments are not looked at", {"a", "--version", "-x", "x", "y", "z"}, kResultOk, nullptr},
      {"an earlier bad option stops first", {"-x", "--version"}, kResultBadParams, kUsageText},
      {"an earlier missing directory stops first", {"a", "no-such-dir-krv", "--version"}, kResultBadParams, kMissingDir},
  };
  ExpectStops(cases, BoxKind::Notice, kVersionBanner);
}

// --help stops with its own Information box and Ok result, even when a bad option follows it.
TEST_F(CommandLineTest, HelpStopsTheRunWithItsOwnBox) {
  const StopCase cases[] = {
      {"alone", {"--help"}, kResultOk, nullptr},
      {"also in console mode", {"--no-gui", "--help", "-x"}, kResultOk, nullptr},
      {"an earlier bad option stops first", {"-x", "--help"}, kResultBadParams, kUsageText},
  };
  ExpectStops(cases, BoxKind::Information, kHelpText);
}

TEST_F(CommandLineTest, PassphraseFileGivesItsFirstLine) {
  testing_support::ScratchDir scratch;
  const std::string file = scratch.dir() + "pass";
  // Each file content and the passphrase the stage should take from its first line.
  struct Case {
    std::string content;
    std::string passphrase;
  };
  // Only the line ending that ends the first line is dropped, LF or CR LF; a lone CR inside the
  // line is kept, and a file holding just a newline gives an empty passphrase.
  const Case cases[] = {
      {"pw\n", "pw"},
      {"pw\r\nsecond\n", "pw"},
      {"pw", "pw"},
      {"\n", ""},
      {"p\rw\n", "p\rw"},
      // As long as a command-line passphrase may be.
      {std::string(259, 'p') + "\r\n", std::string(259, 'p')},
#ifndef _WIN32
      {"caf\xC3\xA9\n", "caf\xE9"},
#endif
  };
  for (const Case& c : cases) {
    // The same path is rewritten for each case.
    testing_support::WriteHostFile(file, c.content);
    EXPECT_EQ(Run({"--passphrase-file", file.c_str(), "a.vxa"}), kRunnerResult) << c.content;
    EXPECT_TRUE(seen.hasPassphrase);
    EXPECT_EQ(seen.passphrase, c.passphrase);
    EXPECT_EQ(seen.archivePath, "a.vxa");
  }
}

TEST_F(CommandLineTest, UnreadablePassphraseFileIsReported) {
  testing_support::ScratchDir scratch;
  const std::string missing = scratch.dir() + "missing";
  const std::string empty = scratch.dir() + "empty";
  const std::string huge = scratch.dir() + "huge";
  const std::string directory = scratch.root();
  testing_support::WriteHostFile(empty, "");
  // One byte over the 259-byte limit, so the read succeeds but the passphrase is refused.
  testing_support::WriteHostFile(huge, std::string(260, 'p') + "\n");
  const std::string cannot = "Error: Cannot read the passphrase file ";
  const StopCase cases[] = {
      {"missing", {"--passphrase-file", missing.c_str()}, kResultBadParams, nullptr},
      {"empty", {"--passphrase-file", empty.c_str()}, kResultBadParams, nullptr},
      {"a directory", {"--passphrase-file", directory.c_str()}, kResultBadParams, nullptr},
      {"too long", {"--passphrase-file", huge.c_str()}, kResultBadParams, nullptr},
      {"no file named", {"a.vxa", "--passphrase-file"}, kResultBadParams, kUsageText},
  };
  // Expected box texts, in the same order as the cases above.
  const std::string texts[] = {
      cannot + testing_support::ShownPath(missing) + ".\n",
      cannot + testing_support::ShownPath(empty) + ".\n",
      cannot + testing_support::ShownPath(directory) + ".\n",
      "Error: The passphrase in " + testing_support::ShownPath(huge) + " is too long.\n",
      kUsageText,
  };
  // Each failure gives a Warning box with its own text and the bad-parameters result.
  for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const StopCase& c = cases[i];
    boxes.clear();
    EXPECT_EQ(Run(c.args), c.result) << c.what;
    EXPECT_FALSE(seen.called) << c.what;
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    EXPECT_EQ(boxes[0].kind, BoxKind::Warning) << c.what;
    EXPECT_EQ(boxes[0].text, texts[i]) << c.what;
  }
}

TEST_F(CommandLineTest, TheOperandCounterIsTheCallersAndNeverReset) {
  // The caller's counter survives between runs; the first run counts "a.vxa" and then stops at
  // --version.
  std::uint16_t counter = 0;
  EXPECT_EQ(Run({"a.vxa", "--version"}, &counter), kResultOk);
  EXPECT_EQ(counter, 1);
  // A second run in the same process goes on counting: its first operand is
  // taken as the output directory.
  EXPECT_EQ(Run({"no-such-dir-krv"}, &counter), kResultBadParams);
  // Two boxes, because Run does not clear them: the version notice from the first run, then the
  // error from the second.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, kMissingDir);
  // With the counter at 1, "." is taken as the output directory and the archive path stays empty,
  // bringing the counter to 2.
  EXPECT_EQ(Run({"."}, &counter), kRunnerResult);
  EXPECT_EQ(seen.outputDir, ".");
  EXPECT_EQ(seen.archivePath, "");
  EXPECT_EQ(counter, 2);
}

#ifndef _WIN32
TEST_F(CommandLineTest, PassphraseReachesTheRunInTheArchiveCodePage) {
  // The two bytes after "caf" reach the runner as the single byte 0xE9.
  EXPECT_EQ(Run({"--pass", "caf\xC3\xA9"}), kRunnerResult);
  EXPECT_EQ(seen.passphrase, "caf\xE9");
}
#endif

// Every allocation of the stage fails once in turn: each is reported as out
// of memory (the parser's too, never as a usage error); with no failure left
// the run ends normally.
TEST_F(CommandLineTest, EveryFailedAllocationIsReported) {
  // Arms the n-th allocation to fail; when the run makes fewer than n allocations, nothing failed
  // and the run ends with --version's Ok.
  std::uint64_t failures = 0;
  for (std::uint64_t n = 1;; ++n) {
    boxes.clear();
    FaultReset();
    FaultArm(FaultOp::Alloc, n);
    const Result r = Run({"--pass", "secret", "--version"});
    // FaultCount below n means the armed failure never fired, so every allocation of the stage has
    // been tried.
    if (FaultCount(FaultOp::Alloc) < n) {
      EXPECT_EQ(r, kResultOk);
      break;
    }
    ++failures;
    ASSERT_EQ(boxes.size(), 1u) << n;
    EXPECT_EQ(boxes[0].text, kOutOfMemory) << n;
    EXPECT_EQ(r, kResultOutOfMemory) << n;
    // Bounds the loop if the failures never run out, so the test fails rather than hangs.
    ASSERT_LT(n, 100u);
  }
  // The memory context, the parser's blocks and the passphrase copy.
  EXPECT_GT(failures, 2u);
}

}  // namespace
}  // namespace krv
