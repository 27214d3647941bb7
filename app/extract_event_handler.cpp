#include "app/extract_event_handler.h"

#include <cstring>
#include <sstream>

#include "app/user_messages.h"
#include "platform/file_system.h"

namespace krv {
namespace {

void TakeProposed(const ExtractEvent& event) {
  std::strncpy(event.target, event.path, kTargetSize - 1);
  event.target[kTargetSize - 1] = '\0';
}

Result ChooseOutput(const ExtractEvent& event, const ReaderOptions& options) {
  if (!PathExists(event.path) || options.overwrite) {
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
  return AskNewOutputName("Save output file", event.path, event.target) == 1 ? kResultUserCancel
                                                                             : kResultOk;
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
  const ExtractEventContext& run = *static_cast<const ExtractEventContext*>(context);
  const ReaderOptions& options = *run.options;
  switch (event.kind) {
    case ExtractEventKind::ChooseOutput:
      return ChooseOutput(event, options);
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
