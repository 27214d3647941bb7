/*
 * Runs the krvpack command. It parses options and operands, reads the stub, and gets the
 * passphrase from the command line or from two terminal prompts. It then converts the passphrase
 * to Windows-1252, checks it against the reader's length limits and writes the archive. Passphrase
 * bytes are held in SecretString or in options.passphrase and are wiped once they are no longer
 * needed. It returns kKrvpackUsage for bad arguments and kKrvpackFailed when the terminal, files
 * or writing fail.
 */
#include "tools/krvpack_command.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "base/passphrase_limits.h"
#include "platform/file_system.h"
#include "platform/heap.h"
#include "tools/archive_writer.h"
#include "tools/file_bytes.h"
#include "tools/native_names.h"

namespace krv {
namespace {

const char kUsage[] =
    "Usage: krvpack [--passphrase P] [--iterations N] [--level 0-9] [--stub FILE]\n"
    "               <archive> <input>...\n"
    "Writes the files and directories <input>... into the encrypted archive\n"
    "<archive>. --iterations: passphrase iterations, 1-65535 (default 65535).\n"
    "--level: zlib compression level (default 6). --stub: write the archive\n"
    "behind a copy of FILE (a self-decrypting archive). Without --passphrase\n"
    "the passphrase is asked for twice on the terminal.\n";

// The strings hold passphrase bytes; they are wiped when they go.
class SecretString {
 public:
  SecretString() = default;
  ~SecretString() { Wipe(); }
  // With no copies allowed, the passphrase bytes are not duplicated into a string that the
  // destructor would not wipe.
  SecretString(const SecretString&) = delete;
  SecretString& operator=(const SecretString&) = delete;
  std::string& get() { return s_; }
  void Wipe() {
    if (!s_.empty()) SecureWipe(&s_[0], s_.size());
    s_.clear();
  }

 private:
  std::string s_;
};

bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
  // At most 9 digits keeps value below 1,000,000,000, which fits even a 32-bit unsigned long;
  // signs, spaces and empty text fail. "65536" parses but then fails a max of 65535.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value <= max;
}

// A self-decrypting archive runs like its stub: it gets the stub's
// permission bits (the executable bits above all).
bool CopyPermissions(const std::string& from, const std::string& to, std::string& error) {
  std::error_code ec;
  // An error from status skips the permission copy, and the same ec produces the error message.
  const std::filesystem::perms perms = std::filesystem::status(PathFromArgument(from), ec).permissions();
  if (!ec) std::filesystem::permissions(PathFromArgument(to), perms, ec);
  if (ec) error = "cannot give " + to + " the permissions of the stub: " + ec.message();
  return !ec;
}

int Usage(std::ostream& err, const std::string& problem) {
  err << "krvpack: " << problem << "\n" << kUsage;
  return kKrvpackUsage;
}

}  // namespace

int KrvpackMain(const std::vector<std::string>& args, PassphraseAsker ask, std::ostream& err) {
  ArchiveWriteOptions options;
  SecretString passphrase;
  bool havePassphrase = false;
  std::string stubPath;
  std::vector<std::string> operands;
  bool optionsEnded = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Anything not starting with "--" is an operand, including "-" and single-dash words, and so
    // is everything after "--".
    if (optionsEnded || a.size() < 2 || a.compare(0, 2, "--") != 0) {
      operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a != "--passphrase" && a != "--iterations" && a != "--level" && a != "--stub")
      return Usage(err, "unknown option " + a);
    // An option given as the last argument has no value to take.
    if (i + 1 == args.size()) return Usage(err, a + " needs a value");
    const std::string& value = args[++i];
    unsigned long n = 0;
    if (a == "--passphrase") {
      // A repeated --passphrase keeps the last value, and a repeated --stub does the same.
      passphrase.get() = value;
      havePassphrase = true;
    } else if (a == "--iterations") {
      if (!ParseNumber(value, 65535, n)) return Usage(err, "--iterations takes 1-65535");
      // With no iterations the key comes from the salt alone: any
      // passphrase would open the archive.
      if (n == 0)
        return Usage(err, "--iterations 0 would let any passphrase open the archive; use 1-65535");
      // Without --iterations the count stays at whatever TrailerSettings sets.
      options.trailer.iterationCount = static_cast<std::uint16_t>(n);
    } else if (a == "--level") {
      if (!ParseNumber(value, 9, n)) return Usage(err, "--level takes 0-9");
      options.level = static_cast<int>(n);
    } else {
      stubPath = value;
    }
  }
  if (operands.size() < 2) return Usage(err, "an archive and at least one input are needed");

  // The stub is read before the passphrase is asked for, so a bad stub path fails without
  // prompting.
  if (!stubPath.empty() && !ReadFileBytes(PathFromArgument(stubPath), options.stub)) {
    err << "krvpack: cannot read the stub " << stubPath << "\n";
    return kKrvpackFailed;
  }

  if (!havePassphrase) {
    SecretString again;
    // ask returns false when there is no terminal to ask on.
    if (!ask("Passphrase: ", passphrase.get())) {
      err << "krvpack: no terminal to ask for the passphrase; use --passphrase\n";
      return kKrvpackFailed;
    }
    // again is wiped by its destructor when the block ends, whether or not the two entries match.
    if (!ask("Passphrase again: ", again.get()) || again.get() != passphrase.get()) {
      err << "krvpack: the passphrases do not match\n";
      return kKrvpackFailed;
    }
  }
  // The reader hashes the Windows-1252 form of what was typed.
  options.passphrase = CommandLineTextToArchive(passphrase.get());
  // The typed form is wiped as soon as the converted copy exists.
  passphrase.Wipe();
  const std::size_t length = options.passphrase.size();
  if (length > kMaxPassphraseBytes) {
    SecureWipe(&options.passphrase[0], length);
    err << "krvpack: the passphrase has " << length << " bytes; krvreader takes at most "
        << kMaxPassphraseBytes << ", so nobody could open the archive\n";
    // A passphrase that is too long counts as a usage error when given with --passphrase and as a
    // failure when typed.
    return havePassphrase ? kKrvpackUsage : kKrvpackFailed;
  }
  // A passphrase too long for the dialog but within the reader's limit only triggers a warning,
  // and the archive is still written.
  if (length > kPassphraseFieldChars) {
    err << "krvpack: warning: the passphrase has " << length << " characters; the passphrase "
        << "dialog takes at most " << kPassphraseFieldChars
        << ", so the archive opens only with krvreader --passphrase\n";
  }

  // The first operand is the archive path, and the rest are the inputs.
  const std::string archivePath = operands.front();
  operands.erase(operands.begin());
  std::string error;
  const bool written = WriteArchive(archivePath, operands, options, error);
  // The passphrase is wiped whether or not writing succeeded.
  if (!options.passphrase.empty()) SecureWipe(&options.passphrase[0], options.passphrase.size());
  if (!written) {
    err << "krvpack: " << error << "\n";
    return kKrvpackFailed;
  }
  // Permissions are copied only after the archive exists, and an archive without a stub keeps the
  // default permissions.
  if (!stubPath.empty() && !CopyPermissions(stubPath, archivePath, error)) {
    err << "krvpack: " << error << "\n";
    return kKrvpackFailed;
  }
  return kKrvpackOk;
}

}  // namespace krv
