// Shared by the extraction tests: a scratch directory, a recording callback
// and a snapshot of what is on disk.
#pragma once
#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "archive/extraction_state.h"

namespace krv {
namespace testing_support {

namespace fs = std::filesystem;

// Program paths use the backslash; the host wants its own separator.
inline fs::path HostPath(const std::string& p) {
#ifdef _WIN32
  return fs::path(p);
#else
  std::string s = p;
  for (char& c : s)
    if (c == '\\') c = '/';
  return fs::path(s);
#endif
}

// A path as messages show it: the host's separators.
inline std::string ShownPath(const std::string& p) { return HostPath(p).string(); }

// A path as the program writes it in events: every separator a backslash.
inline std::string InternalPath(std::string p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

inline std::string ReadHostFile(const std::string& p) {
  std::ifstream in(HostPath(p), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates the missing parent directories too.
inline void WriteHostFile(const std::string& p, const std::string& content) {
  fs::create_directories(HostPath(p).parent_path());
  std::ofstream out(HostPath(p), std::ios::binary);
  out << content;
}

// Every file (with its content) and directory below root.
inline std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> items;
  for (const auto& e : fs::recursive_directory_iterator(HostPath(root))) {
    const std::string rel = fs::relative(e.path(), HostPath(root)).generic_string();
    items[rel] = e.is_directory() ? std::string("<dir>") : ReadHostFile(e.path().string());
  }
  return items;
}

// A fresh directory for one test, removed afterwards. dir() ends in a
// backslash, as an output directory does.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    static int serial = 0;
    root_ = fs::temp_directory_path() / (std::string("krv_") + info->test_suite_name() + "_" +
                                         info->name() + "_" + std::to_string(++serial));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string dir() const { return root_.string() + "\\"; }
  std::string root() const { return root_.string(); }

 private:
  fs::path root_;
};

struct RecordedEvent {
  ExtractEventKind kind;
  std::string path;
  std::uint64_t done;
  std::int64_t total;
  Result code;
  ExtractFailure failure = ExtractFailure::Entry;
  bool operator==(const RecordedEvent& o) const {
    return kind == o.kind && path == o.path && done == o.done && total == o.total &&
           code == o.code && failure == o.failure;
  }
};

inline std::ostream& operator<<(std::ostream& os, const RecordedEvent& e) {
  return os << "{" << static_cast<int>(e.kind) << " " << e.path << " " << e.done << "/"
            << e.total << " " << e.code << " " << static_cast<int>(e.failure) << "}";
}

// Records every event; ChooseOutput takes the proposed path (or `rename`
// when set), and the answers can be scripted by kind.
struct Recorder {
  std::vector<RecordedEvent> events;
  Result answerChoose = kResultOk;
  Result answerProgress = kResultOk;
  // The Progress event (counted among Progress events from 0) that is
  // answered with kResultUserCancel, or -1.
  int refuseProgressAt = -1;
  int progressSeen = 0;
  std::string rename;
  // ChooseOutput refuses a path that exists, as console mode does.
  bool refuseExisting = false;
  // Paths whose event of kind skipKind is answered with skipEntry.
  std::vector<std::string> skip;
  ExtractEventKind skipKind = ExtractEventKind::ChooseOutput;

  static Result Callback(ExtractEvent& e, void* context) {
    Recorder& r = *static_cast<Recorder*>(context);
    RecordedEvent rec{e.kind, e.path ? e.path : "", e.done, e.total, e.code, e.failure};
    r.events.push_back(rec);
    if (e.kind == r.skipKind && std::find(r.skip.begin(), r.skip.end(), rec.path) != r.skip.end())
      e.skipEntry = true;
    if (e.kind == ExtractEventKind::Progress)
      return r.progressSeen++ == r.refuseProgressAt ? kResultUserCancel : r.answerProgress;
    if (e.kind != ExtractEventKind::ChooseOutput) return kResultOk;
    const std::string chosen = r.rename.empty() ? e.path : r.rename;
    std::strncpy(e.target, chosen.c_str(), kTargetSize - 1);
    if (r.refuseExisting && fs::exists(HostPath(e.path))) return kResultFileExists;
    return r.answerChoose;
  }
  std::vector<ExtractEventKind> Kinds() const {
    std::vector<ExtractEventKind> k;
    for (const auto& e : events) k.push_back(e.kind);
    return k;
  }
};

// The entry stream's framing, for hand-made streams.
inline std::string SizeField(std::int64_t size) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[i] = static_cast<char>((static_cast<std::uint64_t>(size) >> (8 * i)) & 0xFF);
  return s;
}
inline std::string Entry(std::int64_t size, const std::string& path, const std::string& data = "") {
  return SizeField(size) + path + std::string(1, '\0') + data;
}

}  // namespace testing_support
}  // namespace krv
