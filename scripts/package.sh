#!/usr/bin/env bash
# Makes the two release bundles in build/dist: the Debian package from the
# native build and the Windows zip from the mingw build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
rm -rf build/dist
mkdir -p build/dist
(cd build/linux && cpack -G DEB -B "$PWD/../dist")
(cd build/windows && cpack -G ZIP -B "$PWD/../dist")
rm -rf build/dist/_CPack_Packages
ls -l build/dist
