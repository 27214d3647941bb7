#!/usr/bin/env bash
# Sets everything up, builds both programs and runs them: the usage and the
# version output of the native program, and the exit codes of the Windows
# program under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

echo "== build/linux/krvreader -x"
status=0
build/linux/krvreader -x || status=$?
echo "exit status: $status"
echo "== build/linux/krvreader --version"
build/linux/krvreader --version

# The Windows program in a virtual X server, where its boxes can appear.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -e
  source scripts/wine-env.sh
  launch() {
    wine build/windows/tests/wine/krvlaunch.exe --timeout 60000 \
      "Z:$PWD/build/windows/krvreader.exe" "$@"
  }
  echo "== wine build/windows/krvreader.exe --no-gui -x"
  echo "exit code: $(launch --no-gui -x)"
  echo "== wine build/windows/krvreader.exe --no-gui --version (the box, read and answered)"
  launch --no-gui --version > build/windows/version-run.txt &
  wine build/windows/tests/wine/krvprobe.exe "Orvane Server Archive Reader"
  wait
  echo "exit code: $(cat build/windows/version-run.txt)"'
