#include "archive/entry_stream_parser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "archive/entry_path_safety.h"
#include "archive/extraction_events.h"
#include "archive/make_directories.h"
#include "archive/output_file.h"

namespace krv {
namespace {

constexpr std::size_t kMaxJoinedPath = 259;

Result RaiseCreating(ExtractionState& state, const std::string& full, bool& skip,
                     bool refused = false) {
  ExtractEvent event;
  event.kind = ExtractEventKind::Creating;
  event.path = full.c_str();
  event.entry = state.entryPath;
  event.size = state.entrySize;
  event.refused = refused;
  const Result answer = RaiseEvent(state, event);
  skip = answer == kResultOk && event.skipEntry;
  return answer;
}

// Damage makes inflate put out garbage before its check fails, and the
// parser reads that as headers: such a failure waits for the verdict on the
// rest of the payload (see ExtractionState::heldBack).
void HoldBack(ExtractionState& state, Result code, const char* path, bool shown,
              ExtractFailure failure = ExtractFailure::Entry) {
  state.heldBack = code;
  state.heldBackFailure = failure;
  const std::size_t n = std::min(std::strlen(path), sizeof state.heldBackPath - 1);
  std::memcpy(state.heldBackPath, path, n);
  state.heldBackPath[n] = '\0';
  state.heldBackShown = shown;
}

// True for a path in the run's own list: a file or directory this run
// made, or the output directory itself (the name of a file entry with an
// empty path). Garbage from inflate often repeats earlier headers, and one
// byte in 256 ends a path at once, so such a clash is suspect; a file that
// was there before the run is in no list and is refused at once.
bool InThisRunsList(const ExtractionState& state, const std::string& path) {
  // The output directory is recorded before its slashes become backslashes.
  const auto same = [](char a, char b) { return a == b || (a == '\\' && b == '/'); };
  for (const CreatedItem* item = state.createdItems; item; item = item->next)
    if (std::strlen(item->path) == path.size() &&
        std::equal(path.begin(), path.end(), item->path, same))
      return true;
  return false;
}

// An output file that cannot be opened: its name may be garbage that the
// file system refuses (a character Windows does not allow, a component too
// long, a directory the archive never made), so the failure is held back
// too; a sound payload still ends with it.
void FailOpen(ExtractionState& state, Result r, const char* target, bool blocked) {
  if (r == kResultCantCreateFile) {
    HoldBack(state, r, target, false, blocked ? ExtractFailure::Blocked : ExtractFailure::Entry);
  } else {
    FailExtraction(state, r, target);
  }
}

// Running out of memory is no fault of the directory.
ExtractFailure FailureOfDirectories(Result r) {
  return r == kResultCantCreateFile ? ExtractFailure::Directory : ExtractFailure::Entry;
}

Result RaiseChooseOutput(ExtractionState& state, const std::string& proposed, char* target,
                         bool& skip) {
  std::memset(target, 0, kTargetSize);
  ExtractEvent event;
  event.kind = ExtractEventKind::ChooseOutput;
  event.path = proposed.c_str();
  event.target = target;
  const Result answer = state.callback(event, state.context);
  target[kTargetSize - 1] = '\0';
  skip = answer == kResultOk && event.skipEntry;
  if (answer == kResultFileExists && InThisRunsList(state, proposed)) {
    HoldBack(state, answer, proposed.c_str(), true);
  } else if (answer != kResultOk && state.error == kResultOk) {
    state.error = answer;
  }
  return answer;
}

void StartNextHeader(ExtractionState& state) {
  state.inHeader = true;
  state.headerLength = 0;
}

// The entry the callback passed over: a file's data still has to be read
// to reach the next header.
void SkipEntry(ExtractionState& state) {
  if (state.entrySize == 0 || state.entrySize == -1) {
    StartNextHeader(state);
    return;
  }
  state.inHeader = false;
  state.skipping = true;
  state.entryWritten = 0;
  state.headerLength = 0;
}

void DirectoryEntry(ExtractionState& state, const std::string& native) {
  std::string failed;
  const Result r = MakeDirectories(*state.outputDir, native, state.createdItems, failed);
  if (r != kResultOk) {
    FailExtraction(state, r, failed.c_str(), FailureOfDirectories(r));
    return;
  }
  StartNextHeader(state);
}

void EmptyFileEntry(ExtractionState& state, const std::string& full) {
  char target[kTargetSize];
  bool skip = false;
  if (RaiseChooseOutput(state, full, target, skip) != kResultOk) return;
  if (skip) {
    SkipEntry(state);
    return;
  }
  File file;
  bool blocked = false;
  Result r = OpenOutputFile(*state.outputDir, target, state.createdItems, file, &blocked);
  if (r != kResultOk) {
    FailOpen(state, r, target, blocked);
    return;
  }
  r = FinishOutputFile(*state.createdItems, file);
  if (r != kResultOk) {
    FailExtraction(state, r, target, ExtractFailure::Write);
    return;
  }
  StartNextHeader(state);
}

void FileEntry(ExtractionState& state, const std::string& native, const std::string& full) {
  char target[kTargetSize];
  bool skip = false;
  if (RaiseChooseOutput(state, full, target, skip) != kResultOk) return;
  if (skip) {
    SkipEntry(state);
    return;
  }
  state.inHeader = false;
  bool blocked = false;
  Result r =
      OpenOutputFile(*state.outputDir, target, state.createdItems, state.outputFile, &blocked);
  if (r == kResultCantCreateFile && !blocked) {
    // Perhaps only the parent directories are missing: make them, then ask
    // for the name again and retry once.
    std::string parent = native.empty() || native[0] != '\\' ? "\\" + native : native;
    parent.erase(parent.rfind('\\'));
    std::string failed;
    const Result made = MakeDirectories(*state.outputDir, parent, state.createdItems, failed);
    if (made != kResultOk) {
      FailExtraction(state, made, failed.c_str(), FailureOfDirectories(made));
      return;
    }
    const std::string& dir = *state.outputDir;
    std::string full2 = dir;
    if (full2.empty() || full2.back() != '\\') full2 += '\\';
    full2 += native.empty() || native[0] != '\\' ? native : native.substr(1);
    if (RaiseChooseOutput(state, full2, target, skip) != kResultOk) return;
    if (skip) {
      SkipEntry(state);
      return;
    }
    r = OpenOutputFile(*state.outputDir, target, state.createdItems, state.outputFile, &blocked);
  }
  if (r != kResultOk) {
    FailOpen(state, r, target, blocked);
    return;
  }
  std::memcpy(state.outputPath, target, kTargetSize);
  state.outputItem = state.createdItems;
  state.entryWritten = 0;
  state.headerLength = 0;
}

void CompleteHeader(ExtractionState& state) {
  const char* path = state.entryPath;
  if (state.outputDir->size() + std::strlen(path) > kMaxJoinedPath) {
    HoldBack(state, kResultBufferTooSmall, path, false);
    return;
  }
  if (!IsSafeEntryPath(path)) {
    // A listing shows the path before the run fails with it.
    bool ignored = false;
    if (RaiseCreating(state, *state.outputDir + ArchiveNameToNative(path), ignored, true) !=
        kResultOk)
      return;
    HoldBack(state, kResultBadParams, path, false);
    return;
  }
  const std::string native = ArchiveNameToNative(path);
  const std::string full = *state.outputDir + native;
  bool skip = false;
  if (RaiseCreating(state, full, skip) != kResultOk) return;
  if (skip) {
    SkipEntry(state);
  } else if (state.entrySize == -1) {
    DirectoryEntry(state, native);
  } else if (state.entrySize == 0) {
    EmptyFileEntry(state, full);
  } else {
    FileEntry(state, native, full);
  }
}

void HeaderByte(ExtractionState& state, std::uint8_t b) {
  if (state.headerLength < 8) {
    const unsigned shift = static_cast<unsigned>(state.headerLength) * 8;
    std::uint64_t size = static_cast<std::uint64_t>(state.entrySize);
    size = (size & ~(std::uint64_t{0xFF} << shift)) | (std::uint64_t{b} << shift);
    state.entrySize = static_cast<std::int64_t>(size);
    ++state.headerLength;
    return;
  }
  const std::size_t at = static_cast<std::size_t>(state.headerLength - 8);
  if (at == kEntryPathSize - 1 && b != 0) {
    // 260 bytes and still no terminator: the path cannot fit.
    std::string received(state.entryPath, at);
    received += static_cast<char>(b);
    HoldBack(state, kResultBufferTooSmall, received.c_str(), false);
    return;
  }
  state.entryPath[at] = b == '/' ? '\\' : static_cast<char>(b);
  ++state.headerLength;
  if (b == 0) CompleteHeader(state);
}

// Writes up to size bytes of the current file's data; returns how many of
// the stream's bytes it took.
std::size_t DataRun(ExtractionState& state, const std::uint8_t* data, std::size_t size) {
  std::size_t n = size;
  if (state.entrySize > 0) {
    const std::uint64_t left = static_cast<std::uint64_t>(state.entrySize - state.entryWritten);
    if (left < n) n = static_cast<std::size_t>(left);
  }
  if (state.skipping) {
    state.entryWritten += static_cast<std::int64_t>(n);
    if (state.entryWritten == state.entrySize) {
      state.skipping = false;
      StartNextHeader(state);
    }
    return n;
  }
  if (!FileWrite(state.outputFile, data, n)) {
    FailExtraction(state, kResultCantCreateFile, state.outputPath, ExtractFailure::Write);
    return size;
  }
  state.entryWritten += static_cast<std::int64_t>(n);
  if (state.entryWritten == state.entrySize) {
    const Result r = FinishOutputFile(*state.outputItem, state.outputFile);
    state.outputItem = nullptr;
    if (r != kResultOk) {
      FailExtraction(state, r, state.outputPath, ExtractFailure::Write);
      return size;
    }
    StartNextHeader(state);
  }
  return n;
}

}  // namespace

void ConsumeEntryByte(ExtractionState& state, std::uint8_t b) { ConsumeEntryBytes(state, &b, 1); }

void ConsumeEntryBytes(ExtractionState& state, const std::uint8_t* data, std::size_t size) {
  while (size > 0 && state.error == kResultOk && state.heldBack == kResultOk) {
    std::size_t used = 1;
    if (state.inHeader) {
      HeaderByte(state, *data);
    } else {
      used = DataRun(state, data, size);
    }
    data += used;
    size -= used;
  }
}

void FinishEntryStream(ExtractionState& state) {
  if (state.error != kResultOk) return;
  if (state.heldBack != kResultOk) {
    // The payload is sound to its end: the held-back failure is real.
    if (state.heldBackShown) {
      state.error = state.heldBack;
    } else {
      FailExtraction(state, state.heldBack, state.heldBackPath, state.heldBackFailure);
    }
    return;
  }
  if (state.inHeader ? state.headerLength > 0 : state.entrySize >= 0) {
    FailExtraction(state, kResultBadParams, CurrentEntryPath(state));
    return;
  }
  if (!state.inHeader) {
    // A file whose size is below -1 has ended with the stream: only now is
    // its size known.
    const std::string full = *state.outputDir + ArchiveNameToNative(state.entryPath);
    ExtractEvent event;
    event.kind = ExtractEventKind::FileEnded;
    event.path = full.c_str();
    event.entry = state.entryPath;
    event.size = state.entryWritten;
    RaiseEvent(state, event);
  }
}

const char* CurrentEntryPath(const ExtractionState& state) {
  return state.inHeader || !state.outputFile ? state.archivePath->c_str() : state.outputPath;
}

}  // namespace krv
