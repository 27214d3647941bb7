/*
 * Turns files and directories into an archive, first in memory and then on disk.
 * AddInputsToEntryStream resolves each input and walks it with AddTree, which appends a directory
 * before its contents and recurses in sorted order. SealEntryStream deflates that stream, and
 * SealPayload places the enciphered sectors between the optional stub and the trailer.
 * WriteArchive chains these steps and opens the output file only after all of them have succeeded;
 * every step reports failure as false with a message in error.
 */
#include "tools/archive_writer.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "tools/file_bytes.h"
#include "tools/native_names.h"
#include "tools/payload_encryptor.h"
#include "tools/zlib_stream.h"

namespace fs = std::filesystem;

namespace krv {
namespace {

bool AddTree(const fs::path& path, const std::string& entryPath, EntryStreamBuilder& stream,
             std::string& error) {
  std::error_code ec;
  const fs::file_status link = fs::symlink_status(path, ec);
  const fs::file_status st = fs::status(path, ec);
  if (ec) {
    error = "cannot read " + DisplayName(path) + ": " + ec.message();
    return false;
  }
  // status follows links, so a link to a regular file is archived with its target's contents.
  if (fs::is_regular_file(st)) {
    Bytes data;
    if (!ReadFileBytes(path, data)) {
      error = "cannot read " + DisplayName(path);
      return false;
    }
    stream.AddFile(entryPath, data);
    return true;
  }
  // A linked directory could lead back up the tree; only real ones are walked.
  if (!fs::is_directory(st) || fs::is_symlink(link)) {
    error = DisplayName(path) + " is neither a regular file nor a directory";
    return false;
  }
  stream.AddDirectory(entryPath);
  std::vector<fs::path> children;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    children.push_back(it->path());
  if (ec) {
    error = "cannot list " + DisplayName(path) + ": " + ec.message();
    return false;
  }
  // Sorting makes the entry order independent of the order in which the file system lists the
  // directory.
  std::sort(children.begin(), children.end());
  for (const fs::path& child : children) {
    std::string name;
    if (!ArchiveNameOf(child.filename(), name)) {
      error = "the name of " + DisplayName(child) + " has no Windows-1252 form";
      return false;
    }
    // Child entry paths are joined with '\': input "docs" holding "a.txt" gives "docs\a.txt". The
    // first failure ends the whole walk.
    if (!AddTree(child, entryPath + '\\' + name, stream, error)) return false;
  }
  return true;
}

}  // namespace

bool SealPayload(const Bytes& payload, const ArchiveWriteOptions& options, Bytes& archive,
                 std::string& error) {
  archive.clear();
  // The reader counts payload positions in 32 bits and seeks to a signed
  // 32-bit data offset.
  if (payload.size() >= 0x100000000ull) {
    error = "the compressed payload must stay below 4 GiB";
    return false;
  }
  if (options.stub.size() > 0x7FFFFFFFull) {
    error = "the stub must stay below 2 GiB";
    return false;
  }
  TrailerSettings settings = options.trailer;
  // The encrypted data starts right after the stub: a 1000-byte stub gives dataOffset 1000, and no
  // stub gives 0.
  settings.dataOffset = static_cast<std::int32_t>(options.stub.size());
  settings.payloadLength = static_cast<std::int64_t>(payload.size());
  ArchiveTrailer trailer;
  WriterKey key;
  Bytes sectors;
  // A failure of either step is reported as a failure of the random source.
  if (!BuildTrailer(options.passphrase, settings, trailer, key) ||
      !EncryptPayload(trailer, key.get(), payload, sectors)) {
    error = "the system's random source failed";
    return false;
  }
  archive.reserve(options.stub.size() + sectors.size() + sizeof trailer.bytes);
  // The layout is the stub, then the enciphered sectors, then the trailer at the very end.
  archive.insert(archive.end(), options.stub.begin(), options.stub.end());
  archive.insert(archive.end(), sectors.begin(), sectors.end());
  archive.insert(archive.end(), trailer.bytes, trailer.bytes + sizeof trailer.bytes);
  return true;
}

bool SealEntryStream(const Bytes& entryStream, const ArchiveWriteOptions& options,
                     Bytes& archive, std::string& error) {
  Bytes compressed;
  if (!DeflateBytes(entryStream, options.level, compressed)) {
    error = "compression failed (level " + std::to_string(options.level) + ")";
    return false;
  }
  return SealPayload(compressed, options, archive, error);
}

bool AddInputsToEntryStream(const std::vector<std::string>& inputs, EntryStreamBuilder& stream,
                            std::string& error) {
  for (const std::string& input : inputs) {
    std::error_code ec;
    // lexically_normal removes "." and ".." parts; a trailing separator leaves an empty filename,
    // which the next line handles.
    fs::path full = fs::absolute(PathFromArgument(input), ec).lexically_normal();
    if (ec) {
      error = "cannot resolve " + input + ": " + ec.message();
      return false;
    }
    if (full.filename().empty()) full = full.parent_path();  // "dir/" -> "dir"
    std::string name;
    // The filename is still empty after that for a root such as "/", which has no name to put in
    // the archive.
    if (full.filename().empty()) {
      error = "cannot archive " + input + ": it has no name";
      return false;
    }
    if (!ArchiveNameOf(full.filename(), name)) {
      error = "the name of " + input + " has no Windows-1252 form";
      return false;
    }
    // The input's own name becomes the top of its entry paths, so those paths are relative to its
    // parent.
    if (!AddTree(full, name, stream, error)) return false;
  }
  return true;
}

bool WriteArchive(const std::string& archivePath, const std::vector<std::string>& inputs,
                  const ArchiveWriteOptions& options, std::string& error) {
  // The whole archive is built in memory before the output file is opened.
  EntryStreamBuilder stream;
  Bytes archive;
  if (!AddInputsToEntryStream(inputs, stream, error) ||
      !SealEntryStream(stream.bytes(), options, archive, error))
    return false;
  if (!WriteFileBytes(PathFromArgument(archivePath), archive)) {
    error = "cannot write " + archivePath;
    return false;
  }
  return true;
}

}  // namespace krv
