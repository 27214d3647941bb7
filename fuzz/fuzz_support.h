// The scratch area of the extraction harnesses: an output directory nested
// deep inside a private root that also holds sentinel files, snapshots of
// both, and (on Linux) a guard that sees every path the code under test
// writes, creates, renames or removes.
#pragma once
#include <filesystem>
#include <map>
#include <string>

namespace krvfuzz {

// Relative path -> "d" for a directory, "f:" + content for a file.
using TreeSnapshot = std::map<std::string, std::string>;

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Empties the output directory and puts its fixed starting content back
  // (a file and a directory holding a file, which entries may name).
  void Reset();
  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& out() const { return out_; }
  // The output directory as the program passes it: ends in a backslash.
  std::string OutputDir() const;
  // Everything below the root except the output directory's contents.
  TreeSnapshot Outside() const;
  TreeSnapshot Inside() const;

  // While armed, a write, creation, rename or removal outside the output
  // directory aborts the run (Linux; a no-op elsewhere).
  void ArmGuard();
  void DisarmGuard();

 private:
  std::filesystem::path root_;
  std::filesystem::path out_;
};

TreeSnapshot Snapshot(const std::filesystem::path& dir, const std::filesystem::path& skip);

}  // namespace krvfuzz
