#!/usr/bin/env bash
# The extraction tests (where the sector reader runs on a second thread)
# under ThreadSanitizer, in their own build tree build/tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build/tsan --target krv_unit_tests -j "$(nproc)" >/dev/null
TSAN_OPTIONS="halt_on_error=1" build/tsan/tests/krv_unit_tests \
  --gtest_filter='ExtractArchive.*:PayloadReader.*:ArchiveRun.*'
