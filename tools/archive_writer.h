// Writes archives: from files and directories on disk down to the layers
// that tests use to build damaged and hostile archives.
//
//   entry stream (EntryStreamBuilder) -> DeflateBytes -> SealPayload
//   (EncryptPayload + BuildTrailer, behind an optional stub).
#pragma once
#include <string>
#include <vector>

#include "tools/bytes.h"
#include "tools/entry_stream_builder.h"
#include "tools/trailer_builder.h"

namespace krv {

struct ArchiveWriteOptions {
  // The bytes that are hashed: Windows-1252 for anything beyond ASCII.
  std::string passphrase;
  // Iteration count, salt and reserved bytes; dataOffset and payloadLength
  // are set when sealing.
  TrailerSettings trailer;
  int level = 6;
  // Bytes in front of the encrypted data (the program of a self-decrypting
  // archive); dataOffset is its length.
  Bytes stub;
};

// stub + enciphered sectors of `payload` as it stands (normally a zlib
// stream) + trailer with payloadLength = payload size. Tests that want other
// field values patch the last 44 bytes; the check value does not cover them.
bool SealPayload(const Bytes& payload, const ArchiveWriteOptions& options, Bytes& archive,
                 std::string& error);

// Deflates the entry stream at options.level, then SealPayload.
bool SealEntryStream(const Bytes& entryStream, const ArchiveWriteOptions& options,
                     Bytes& archive, std::string& error);

// Appends one entry per file and directory below each input: a directory
// with size -1, paths relative to the input's parent with '\' separators,
// names in Windows-1252, directory contents in name order.
bool AddInputsToEntryStream(const std::vector<std::string>& inputs, EntryStreamBuilder& stream,
                            std::string& error);

// Entry stream of the inputs, sealed and written to archivePath.
bool WriteArchive(const std::string& archivePath, const std::vector<std::string>& inputs,
                  const ArchiveWriteOptions& options, std::string& error);

}  // namespace krv
