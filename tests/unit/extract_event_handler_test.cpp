// The overwrite policy and the per-entry message of the archive run's
// callback.
#include "app/extract_event_handler.h"

#include <gtest/gtest.h>

#include "extraction_fixture.h"
#include "platform/message_box.h"
#include "ui/gui.h"

namespace krv {
namespace {

using namespace testing_support;

// Collects the text of every message box shown while an instance lives. The constructor installs
// the sink and the destructor removes it, so a second instance replaces the first one's sink.
struct Boxes {
  std::vector<std::string> texts;
  Boxes() {
    SetBoxSink([this](BoxKind, const std::string&, const std::string& text) { texts.push_back(text); });
  }
  ~Boxes() { SetBoxSink(nullptr); }
};

// Sends one ChooseOutput event for path with the given options and returns the handler's answer.
// target receives whatever the handler left in the zeroed buffer of kTargetSize bytes.
Result Choose(const std::string& path, ReaderOptions options, std::string& target) {
  char buffer[kTargetSize] = {};
  ExtractEvent event;
  event.kind = ExtractEventKind::ChooseOutput;
  event.path = path.c_str();
  event.target = buffer;
  ExtractEventContext context;
  context.options = &options;
  const Result r = HandleExtractEvent(event, &context);
  target = buffer;
  return r;
}

// A new path, or an existing one with overwrite set, comes back unchanged with kResultOk and no
// message, with or without noGui.
TEST(ExtractEventHandler, NewOrOverwritablePathsAreTakenAsProposed) {
  ScratchDir scratch;
  const std::string existing = scratch.dir() + "there";
  WriteHostFile(existing, "x");
  const std::string fresh = scratch.dir() + "new";
  struct Case {
    std::string path;
    bool overwrite, noGui;
  };
  const Case cases[] = {{fresh, false, true}, {fresh, false, false}, {existing, true, true},
                        {existing, true, false}};
  for (const Case& c : cases) {
    Boxes boxes;
    std::string target;
    ReaderOptions options;
    options.overwrite = c.overwrite;
    options.noGui = c.noGui;
    EXPECT_EQ(Choose(c.path, options, target), kResultOk) << c.path;
    EXPECT_EQ(target, c.path);
    EXPECT_TRUE(boxes.texts.empty());
  }
}

TEST(ExtractEventHandler, ExistingFileOrDirectoryIsRefusedInConsoleMode) {
  ScratchDir scratch;
  // Both an existing file and an existing directory are refused; the file is rewritten on each
  // pass.
  for (const std::string& path : {scratch.dir() + "f", scratch.root()}) {
    WriteHostFile(scratch.dir() + "f", "x");
    Boxes boxes;
    std::string target;
    ReaderOptions options;
    options.noGui = true;
    EXPECT_EQ(Choose(path, options, target), kResultFileExists) << path;
    EXPECT_TRUE(boxes.texts.empty());
  }
}

#ifndef _WIN32
TEST(ExtractEventHandler, WithoutDialogsAnExistingFileIsRefusedWithItsMessages) {
  // With a controlling terminal the question would be asked on it (CTest
  // runs the units without one).
  if (GuiAvailable()) GTEST_SKIP() << "a controlling terminal is open";
  ScratchDir scratch;
  const std::string path = scratch.dir() + "f";
  WriteHostFile(path, "x");
  Boxes boxes;
  std::string target;
  // Default options: neither overwrite nor noGui.
  EXPECT_EQ(Choose(path, ReaderOptions(), target), kResultFileExists);
  // The switch that was not given is not named.
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"Output file " + ShownPath(path) + " already exists."});
}
#endif

// Messages name paths with the host's separators.
#ifdef _WIN32
#define KRV_SHOWN_PATH "D:\\out\\f"
#else
#define KRV_SHOWN_PATH "D:/out/f"
#endif

// An Error event never stops the run: the handler answers kResultOk and shows one box unless noGui
// is set.
TEST(ExtractEventHandler, ErrorsAreShownUnlessInConsoleModeAndNeverStop) {
  for (bool noGui : {false, true}) {
    Boxes boxes;
    ReaderOptions options;
    options.noGui = noGui;
    ExtractEventContext context;
    context.options = &options;
    ExtractEvent event;
    event.kind = ExtractEventKind::Error;
    event.path = "D:\\out\\f";
    event.code = kResultCantCreateFile;
    EXPECT_EQ(HandleExtractEvent(event, &context), kResultOk);
    // A default-constructed event also gets kResultOk and adds no box.
    ExtractEvent progress;
    EXPECT_EQ(HandleExtractEvent(progress, &context), kResultOk);
    EXPECT_EQ(boxes.texts, noGui ? std::vector<std::string>{}
                                 : std::vector<std::string>{"Error decoding file " KRV_SHOWN_PATH "\n"});
  }
}

// The message says what failed: the entry, a link in the way, a directory,
// or the writing itself, which is no decoding fault.
TEST(ExtractEventHandler, ErrorMessageNamesWhatFailed) {
  // Each failure kind gets its own text, shown once under the default options.
  struct Case {
    ExtractFailure failure;
    const char* text;
  };
  const Case cases[] = {
      {ExtractFailure::Entry, "Error decoding file " KRV_SHOWN_PATH "\n"},
      {ExtractFailure::Blocked,
       "Not written: " KRV_SHOWN_PATH " is a link or special file inside the output folder\n"},
      {ExtractFailure::Directory, "Could not create directory " KRV_SHOWN_PATH "\n"},
      {ExtractFailure::Write, "Could not write " KRV_SHOWN_PATH "\n"},
  };
  for (const Case& c : cases) {
    Boxes boxes;
    ReaderOptions options;
    ExtractEventContext context;
    context.options = &options;
    ExtractEvent event;
    event.kind = ExtractEventKind::Error;
    event.path = "D:\\out\\f";
    event.code = kResultCantCreateFile;
    event.failure = c.failure;
    // The answer is kResultOk whatever the failure.
    EXPECT_EQ(HandleExtractEvent(event, &context), kResultOk);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{c.text});
  }
}

}  // namespace
}  // namespace krv
