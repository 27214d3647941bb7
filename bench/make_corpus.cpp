// Writes a reproducible benchmark corpus: text-like files that deflate well
// and random files that do not, in a few nested directories.
//
//   krv_make_corpus <dir> <MiB> <seed> <mixed|random>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// splitmix64: small, fast, and the same sequence on every machine.
struct Rng {
  // The seed. Next adds the odd constant before mixing, so even a seed of 0 yields a varied
  // sequence.
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // The top 53 bits scaled by 2^-53 give a double in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::vector<std::string> MakeVocabulary(Rng& rng) {
  std::vector<std::string> words(2048);
  for (auto& w : words) {
    // Below(9) is 0 to 8, so words have 2 to 10 letters.
    const std::size_t len = 2 + rng.Below(9);
    for (std::size_t i = 0; i < len; ++i) w.push_back(static_cast<char>('a' + rng.Below(26)));
  }
  return words;
}

// Lines of words drawn with a heavy bias towards the first ones, as in prose
// or logs: deflates to roughly a third.
void FillText(Rng& rng, const std::vector<std::string>& words, std::vector<char>& out,
              std::size_t size) {
  out.clear();
  std::size_t lineWords = 0;
  while (out.size() < size) {
    const double u = rng.Unit();
    // Raising u to the fourth power skews the index toward the start: any u below 0.5 picks one of
    // the first 128 of the 2048 words. Since u < 1, the index stays below the vocabulary size.
    const std::string& w = words[static_cast<std::size_t>(u * u * u * u * words.size())];
    out.insert(out.end(), w.begin(), w.end());
    if (rng.Below(40) == 0) {
      const std::string n = std::to_string(rng.Below(100000));
      out.push_back(' ');
      out.insert(out.end(), n.begin(), n.end());
    }
    // The limit is drawn again for each word, so a line ends somewhere between 8 and 16 words.
    if (++lineWords >= 8 + rng.Below(9)) {
      out.push_back(rng.Below(4) == 0 ? '.' : ',');
      out.push_back('\n');
      lineWords = 0;
    } else {
      out.push_back(' ');
    }
  }
  // The last word or number usually overshoots, and trimming makes the file exactly size bytes.
  out.resize(size);
}

void FillRandom(Rng& rng, std::vector<char>& out, std::size_t size) {
  out.resize(size);
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t v = rng.Next();
    // The final chunk copies only what is left. For example, size 13 takes 8 bytes and then 5.
    std::memcpy(&out[i], &v, size - i < 8 ? size - i : 8);
  }
}

bool MakeDir(const std::string& path) {
  // An existing directory counts as success, since later files reuse the same set and part
  // directories.
  return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || (std::strcmp(argv[4], "mixed") != 0 && std::strcmp(argv[4], "random") != 0)) {
    std::fprintf(stderr, "usage: krv_make_corpus <dir> <MiB> <seed> <mixed|random>\n");
    return 2;
  }
  const std::string root = argv[1];
  // MiB to bytes: 3 becomes 3145728.
  const std::uint64_t total = std::strtoull(argv[2], nullptr, 10) << 20;
  Rng rng{std::strtoull(argv[3], nullptr, 10)};
  const bool mixed = std::strcmp(argv[4], "mixed") == 0;
  const std::vector<std::string> words = MakeVocabulary(rng);
  if (!MakeDir(root)) {
    std::perror(root.c_str());
    return 1;
  }
  std::vector<char> data;
  std::uint64_t written = 0;
  for (int index = 0; written < total; ++index) {
    // Log-uniform sizes from 1 KiB to 8 MiB, plus a few empty files.
    std::uint64_t size = index % 97 == 5 ? 0 : static_cast<std::uint64_t>(1024.0 * std::exp2(13.0 * rng.Unit()));
    // The last file is clipped so that exactly total bytes are written.
    if (size > total - written) size = total - written;
    // Below is drawn only in mixed mode, so the two modes consume the generator differently from
    // here on.
    const bool text = mixed && rng.Below(2) == 0;
    if (text) {
      FillText(rng, words, data, size);
    } else {
      FillRandom(rng, data, size);
    }
    const std::string dir = root + "/set" + std::to_string(index % 7);
    // Files are spread over 7 sets of 3 parts each; index 10 lands in set3/part1.
    const std::string sub = dir + "/part" + std::to_string(index % 3);
    if (!MakeDir(dir) || !MakeDir(sub)) {
      std::perror(sub.c_str());
      return 1;
    }
    const std::string path = sub + "/file" + std::to_string(index) + (text ? ".txt" : ".bin");
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    // release hands the handle to fclose so the deleter does not close it again, and a failing
    // fclose reports errors from buffered writes.
    if (!f || std::fwrite(data.data(), 1, data.size(), f.get()) != data.size() ||
        std::fclose(f.release()) != 0) {
      std::perror(path.c_str());
      return 1;
    }
    written += size;
  }
  return 0;
}
