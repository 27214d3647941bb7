#!/usr/bin/env bash
# Sets everything up and runs every test: native unit and end-to-end tests,
# the same in an address/undefined-behaviour sanitizer build, the extraction
# tests under ThreadSanitizer, then the Windows build's tests under Wine in a
# virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
(cd build/linux && ctest --output-on-failure -j "$(nproc)")
bash scripts/test-sanitizers.sh
bash scripts/tsan.sh
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  source scripts/wine-env.sh
  cd build/windows && ctest --output-on-failure'
