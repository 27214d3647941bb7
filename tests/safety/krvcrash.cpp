// krvcrash: krvreader that dies at a chosen point, for the crash tests.
//
//   krvcrash N [krvreader arguments...]
//
// The N-th file operation (open, write, close, rename, directory creation,
// removal) ends the process at once with exit code 86, leaving the disk as
// kill -9 would; a run with fewer operations ends as krvreader does.
#include <cstdlib>

#include "app/reader_main.h"
#include "platform/fault_injection.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  krv::FaultArmExit(std::strtoull(argv[1], nullptr, 10));
  argv[1] = argv[0];
  return krv::ReaderMain(argc - 1, argv + 1);
}
