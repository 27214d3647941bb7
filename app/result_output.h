// Where a listing, a test's verdict and --verbose lines go: standard output
// when the program has one; otherwise (a Windows program started from no
// console) an information box at the end with the first lines and the
// summary.
#pragma once
#include <cstdint>
#include <string>

namespace krv {

class ResultOutput {
 public:
  ResultOutput() = default;
  ResultOutput(const ResultOutput&) = delete;
  ResultOutput& operator=(const ResultOutput&) = delete;
  // One line, without its line feed.
  void Line(const std::string& text);
  // The last line; shows the box when there was no standard output.
  void Finish(const std::string& summary);

 private:
  static constexpr std::uint64_t kBoxLines = 40;
  bool toBox_ = false;
  std::string boxText_;       // the first kBoxLines lines
  std::uint64_t boxLines_ = 0;  // every line that went to the box
};

}  // namespace krv
