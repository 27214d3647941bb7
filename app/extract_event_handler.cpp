#include "app/extract_event_handler.h"

#include <cstring>
#include <sstream>

#include "app/user_messages.h"
#include "platform/file_system.h"
#include "platform/interrupt.h"

namespace krv {
namespace {

void TakeProposed(const ExtractEvent& event) {
  std::strncpy(event.target, event.path, kTargetSize - 1);
  event.target[kTargetSize - 1] = '\0';
}

Result ChooseOutput(ExtractEvent& event, ExtractEventContext& run) {
  const ReaderOptions& options = *run.options;
  if (!PathExists(event.path) || options.overwrite || run.overwriteAll) {
    TakeProposed(event);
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
      return kResultOk;
    case OutputChoice::WriteAll:
      run.overwriteAll = true;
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
      break;
  }
  return kResultOk;
}

}  // namespace krv
