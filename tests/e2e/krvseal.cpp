// krvseal: seals a hand-made entry stream (or a raw payload) into an archive,
// for end-to-end cases that krvpack cannot produce from files: unsafe paths,
// over-long paths, an empty payload.
//
//   krvseal [--raw] [--level N] PASSPHRASE ITERATIONS INPUT ARCHIVE
//
// INPUT holds the entry stream, which is deflated at level N (default 6);
// with --raw it is the payload itself and is sealed as it stands.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/archive_writer.h"

int main(int argc, char** argv) {
  bool raw = false;
  int level = 6;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    const std::string option = argv[i];
    if (option == "--raw") {
      raw = true;
    } else if (option == "--level" && i + 1 < argc) {
      level = std::atoi(argv[++i]);
    } else {
      break;
    }
  }
  if (argc - i != 4) {
    std::fprintf(stderr, "usage: krvseal [--raw] [--level N] PASSPHRASE ITERATIONS INPUT ARCHIVE\n");
    return 2;
  }
  krv::ArchiveWriteOptions options;
  options.passphrase = argv[i];
  options.trailer.iterationCount = static_cast<std::uint16_t>(std::atoi(argv[i + 1]));
  options.level = level;
  std::ifstream in(argv[i + 2], std::ios::binary);
  const krv::Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  krv::Bytes archive;
  std::string error;
  const bool sealed = raw ? krv::SealPayload(input, options, archive, error)
                          : krv::SealEntryStream(input, options, archive, error);
  if (!sealed) {
    std::fprintf(stderr, "krvseal: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(argv[i + 3], std::ios::binary);
  out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  return out ? 0 : 1;
}
