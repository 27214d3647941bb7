// The record shared by the three stages of one extraction (sector reader,
// inflate loop, entry parser), and the events they report through one
// synchronous callback.
#pragma once
#include <cstdint>
#include <string>

#include "base/result_codes.h"
#include "archive/created_items.h"
#include "archive/inflate_engine.h"
#include "archive/trailer.h"
#include "crypto/cast5.h"
#include "platform/file_system.h"

namespace krv {

class SectorPrefetcher;

// Entry paths are collected into this many bytes, terminator included.
constexpr std::size_t kEntryPathSize = 260;
// Size of the ChooseOutput target buffer. Windows paths are ANSI bytes and
// fit 260; on POSIX the Windows-1252 entry path grows when it becomes UTF-8
// (up to three bytes a character), so the buffer grows with it.
#ifdef _WIN32
constexpr std::size_t kTargetSize = 260;
#else
constexpr std::size_t kTargetSize = 4 * 260;
#endif

enum class ExtractEventKind : std::int32_t {
  Progress = 0,      // done, total
  Creating = 1,      // path
  ChooseOutput = 4,  // path, target
  Error = 5,         // path, code
  FileEnded = 6,     // path, entry, size: a file whose size is below -1
};

// Error: what failed, so that the message can say so; the code alone does
// not tell a write failure from an entry the archive got wrong.
enum class ExtractFailure : std::int32_t {
  Entry,      // the entry or the payload
  Blocked,    // a link or special file in the place of an output file
  Directory,  // a directory that can be neither made nor found
  Write,      // writing, flushing, closing or putting an output file in place
};

// The fields that the kind does not use stay zero.
struct ExtractEvent {
  ExtractEventKind kind = ExtractEventKind::Progress;
  std::uint64_t done = 0;      // Progress: payload bytes read so far
  std::int64_t total = 0;      // Progress: the payload length
  const char* path = nullptr;  // Creating, ChooseOutput, Error, FileEnded
  // Creating, FileEnded: the entry path as the archive holds it ('/' turned
  // into '\\', the archive's code page), so that a run can match it.
  const char* entry = nullptr;
  // Creating: the size field (-1 directory, below -1 a file that takes the
  // rest of the stream); FileEnded: the bytes such a file received.
  std::int64_t size = 0;
  // Creating: the path is unsafe; nothing is made, and the run fails with
  // it once the payload has been checked. Raised so that a listing shows it.
  bool refused = false;
  char* target = nullptr;      // ChooseOutput: kTargetSize bytes to fill
  Result code = kResultOk;     // Error: the code already stored as the result
  ExtractFailure failure = ExtractFailure::Entry;  // Error
  // Creating, ChooseOutput: set by a callback that answers 0 to pass over
  // this entry: nothing is made for it, and a file's data is read and
  // dropped.
  bool skipEntry = false;
};

// 0 lets the extraction go on; any other value stops it and becomes its
// result (ignored for Error and for the final Progress event).
using ExtractCallback = Result (*)(ExtractEvent& event, void* context);

struct ExtractionState {
  // Sector reader.
  File archive;
  const ArchiveTrailer* trailer = nullptr;
  const Cast5KeySchedule* archiveKey = nullptr;
  std::uint32_t sectorIndex = 0;  // sectors read so far = index of the next one
  std::uint32_t sectorPos = 0;    // next byte of the current plaintext sector, 0-512
  std::int64_t payloadLength = 0;
  std::uint8_t* plain = nullptr;   // the current plaintext sector
  std::uint8_t* cipher = nullptr;
  // When set, sectors come from it (plain then points into its ring);
  // otherwise they are read and deciphered one by one through cipher.
  SectorPrefetcher* prefetcher = nullptr;
  InflateEngine inflateEngine = kDefaultInflateEngine;

  Result error = kResultOk;  // the first non-zero code stops the extraction

  // A parser failure that damage also produces (an over-long or unsafe
  // path, a name in the run's own list refused as existing, an output file
  // that cannot be opened), held back while the rest of the payload is
  // still inflated and checked: the parser takes no more bytes and raises
  // nothing, the reader and inflate go on. Damage found later replaces it;
  // a sound payload makes it the result (FinishEntryStream).
  Result heldBack = kResultOk;
  // What its Error event will name: a target path, or an entry path of up
  // to 260 bytes as received.
  char heldBackPath[kTargetSize > kEntryPathSize ? kTargetSize : kEntryPathSize + 1] = {};
  ExtractFailure heldBackFailure = ExtractFailure::Entry;
  bool heldBackShown = false;  // a refusal the callback has reported itself

  // Entry parser.
  File outputFile;
  char outputPath[kTargetSize] = {};  // the path outputFile was opened as
  CreatedItem* outputItem = nullptr;  // outputFile's record, while it is open
  bool inHeader = true;
  bool skipping = false;  // the current file's data is read and dropped
  char entryPath[kEntryPathSize] = {};
  std::int64_t entrySize = 0;
  std::int64_t entryWritten = 0;
  std::uint64_t headerLength = 0;
  const std::string* outputDir = nullptr;  // ends in a backslash
  const std::string* archivePath = nullptr;  // named by errors outside any entry
  CreatedItem* createdItems = nullptr;

  ExtractCallback callback = nullptr;
  void* context = nullptr;
};

}  // namespace krv
