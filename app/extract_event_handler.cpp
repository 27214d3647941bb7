#include "app/extract_event_handler.h"

#include <cstring>
#include <sstream>

#include "app/path_pattern.h"
#include "app/user_messages.h"
#include "platform/file_system.h"
#include "platform/interrupt.h"

namespace krv {
namespace {

void TakeProposed(const ExtractEvent& event) {
  std::strncpy(event.target, event.path, kTargetSize - 1);
  event.target[kTargetSize - 1] = '\0';
}

// A path as --list and --verbose show it: native, and a directory with one
// trailing separator.
std::string ShownPath(const std::string& path, bool directory) {
  std::string shown = path;
  if (directory && (shown.empty() || shown.back() != '\\')) shown += '\\';
  return DisplayPath(shown);
}

std::string ListingLine(const std::string& size, const std::string& path) {
  std::string line = size.size() < 15 ? std::string(15 - size.size(), ' ') + size : size;
  return line + "  " + path;
}

// Whether the --include patterns take the entry; notes which ones did.
bool Taken(ExtractEventContext& run, const char* entry) {
  const std::vector<std::string>& includes = run.options->includes;
  if (includes.empty()) return true;
  bool taken = false;
  for (std::size_t i = 0; i < includes.size(); ++i) {
    if (PathMatchesPattern(includes[i], entry)) {
      run.matched[i] = true;
      taken = true;
    }
  }
  return taken;
}

void CountFile(ExtractEventContext& run, const ExtractEvent& event, std::int64_t size) {
  ++run.files;
  run.bytes += static_cast<std::uint64_t>(size);
  if (run.options->mode == RunMode::List)
    run.output->Line(ListingLine(std::to_string(size), ShownPath(event.path, false)));
}

void Creating(ExtractEvent& event, ExtractEventContext& run) {
  const RunMode mode = run.options->mode;
  const bool directory = event.size == -1;
  if (event.refused) {
    // Listed as it stands; the run fails with it after the payload check.
    if (mode == RunMode::List && Taken(run, event.entry))
      run.output->Line(ListingLine(directory ? "<DIR>" : std::to_string(event.size),
                                   ShownPath(event.path, directory)));
    return;
  }
  run.fileAnnounced = false;
  if (!Taken(run, event.entry)) {
    event.skipEntry = true;
    return;
  }
  if (mode == RunMode::Extract) {
    if (directory && run.options->verbose)
      run.output->Line(ShownPath(event.path + run.outputDirLength, true));
    return;
  }
  // Listing and testing read a file's bytes and drop them.
  event.skipEntry = true;
  if (directory) {
    ++run.directories;
    if (mode == RunMode::List) run.output->Line(ListingLine("<DIR>", ShownPath(event.path, true)));
  } else if (event.size >= 0) {
    CountFile(run, event, event.size);
  } else {
    run.fileAnnounced = true;  // its line comes with FileEnded
  }
}

// --verbose: a file's line once it is to be written, only once (a second
// ChooseOutput comes after its directories were made).
void AnnounceFile(const ExtractEvent& event, ExtractEventContext& run) {
  if (!run.options->verbose || run.fileAnnounced || event.skipEntry) return;
  run.fileAnnounced = true;
  const std::string target = event.target;
  const std::string& dir = DisplayPath(std::string(event.path, run.outputDirLength));
  const std::string shown = DisplayPath(target);
  run.output->Line(shown.compare(0, dir.size(), dir) == 0 ? shown.substr(dir.size()) : shown);
}

Result ChooseOutput(ExtractEvent& event, ExtractEventContext& run) {
  const ReaderOptions& options = *run.options;
  if (!PathExists(event.path) || options.overwrite || run.overwriteAll) {
    TakeProposed(event);
    AnnounceFile(event, run);
    return kResultOk;
  }
  if (options.noGui || !GuiAvailable()) {
    std::ostringstream exists;
    exists << "Output file " << DisplayPath(event.path) << " already exists.";
    ShowErrorMessage(options, exists.str());
    // Where there is no terminal to ask, the switch was not given.
    if (options.noGui) ShowErrorMessage(options, "File exists and --no-gui option specified!");
    return kResultFileExists;
  }
  switch (AskNewOutputName("Save output file", event.path, event.target)) {
    case OutputChoice::Write:
      AnnounceFile(event, run);
      return kResultOk;
    case OutputChoice::WriteAll:
      run.overwriteAll = true;
      AnnounceFile(event, run);
      return kResultOk;
    case OutputChoice::Skip:
      event.skipEntry = true;
      return kResultOk;
    case OutputChoice::Cancel:
      break;
  }
  return kResultUserCancel;
}

// What went wrong, in the person's terms, and where.
std::string FailureText(const ExtractEvent& event) {
  const std::string path = DisplayPath(event.path);
  std::ostringstream text;
  switch (event.failure) {
    case ExtractFailure::Entry:
      text << "Error decoding file " << path;
      break;
    case ExtractFailure::Blocked:
      text << "Not written: " << path
           << " is a link or special file inside the output folder";
      break;
    case ExtractFailure::Directory:
      text << "Could not create directory " << path;
      break;
    case ExtractFailure::Write:
      text << "Could not write " << path;
      break;
  }
  text << std::endl;
  return text.str();
}

}  // namespace

Result HandleExtractEvent(ExtractEvent& event, void* context) {
  ExtractEventContext& run = *static_cast<ExtractEventContext*>(context);
  const ReaderOptions& options = *run.options;
  // A request to stop ends the run as a cancel does, with the rollback.
  if (InterruptRequested() && event.kind != ExtractEventKind::Error) return kResultUserCancel;
  switch (event.kind) {
    case ExtractEventKind::ChooseOutput:
      return ChooseOutput(event, run);
    case ExtractEventKind::Error:
      ShowErrorMessage(options, FailureText(event));
      return kResultOk;
    case ExtractEventKind::Progress:
      return run.progress ? run.progress->Update(static_cast<std::int64_t>(event.done), event.total)
                          : kResultOk;
    case ExtractEventKind::Creating:
      Creating(event, run);
      return kResultOk;
    case ExtractEventKind::FileEnded:
      if (run.options->mode != RunMode::Extract && run.fileAnnounced) CountFile(run, event, event.size);
      return kResultOk;
  }
  return kResultOk;
}

std::string TallyText(const ExtractEventContext& run) {
  return std::to_string(run.files) + (run.files == 1 ? " file, " : " files, ") +
         std::to_string(run.directories) +
         (run.directories == 1 ? " directory, " : " directories, ") + std::to_string(run.bytes) +
         " bytes";
}

}  // namespace krv
