#!/usr/bin/env bash
# Builds the native program and tests (build/linux) and the Windows program
# and tests (build/windows).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/linux -j "$jobs"
bash scripts/build-isal-mingw.sh
cmake -S . -B build/windows -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DKRV_NATIVE_BUILD_DIR="$PWD/build/linux" -DKRV_ISAL_ROOT="$PWD/build/isal-mingw" >/dev/null
cmake --build build/windows -j "$jobs"
