#!/usr/bin/env bash
# The program's main job on the bundled sample: sets everything up, builds
# both programs, extracts examples/sample.vxa (passphrase "krv sample") with
# the native krvreader and with krvreader.exe under Wine, lists what each
# extracted and checks each result: exit code 0 and a tree equal to
# examples/sample-tree, file by file. Any difference fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

out=build/sample-output
rm -rf "$out"
mkdir -p "$out/linux" "$out/windows" "$out/expected"
# The sample holds sample-tree with an empty directory that git cannot keep.
cp -r examples/sample-tree "$out/expected/sample-tree"
mkdir -p "$out/expected/sample-tree/empty folder"

list() {
  (cd "$1" && find . -mindepth 1 | sort | while read -r p; do
    if [ -d "$p" ]; then echo "  $p/"; else echo "  $p ($(stat -c %s "$p") bytes)"; fi
  done)
}

failed=0
check() {  # name, exit code, expected exit code, extraction directory
  if [ "$2" != "$3" ]; then
    echo "== $1: FAILED, exit code $2 (expected $3)" >&2
    failed=1
  fi
  if diff -r "$out/expected" "$4" >"$out/$1.diff" 2>&1; then
    echo "== $1: extraction equals examples/sample-tree"
  else
    echo "== $1: FAILED, extraction differs from examples/sample-tree:" >&2
    cat "$out/$1.diff" >&2
    failed=1
  fi
}

echo "== build/linux/krvreader --no-gui --passphrase 'krv sample' examples/sample.vxa $out/linux"
status=0
build/linux/krvreader --no-gui --passphrase "krv sample" examples/sample.vxa "$out/linux" || status=$?
echo "exit status: $status"
list "$out/linux"
check linux "$status" 0 "$out/linux"

# Under Wine the launcher reports the full 32-bit exit code.
echo "== wine build/windows/krvreader.exe --no-gui --passphrase 'krv sample' examples\\sample.vxa $out/windows"
code=$(xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -e
  source scripts/wine-env.sh
  wine build/windows/tests/wine/krvlaunch.exe --timeout 120000 "Z:$PWD/build/windows/krvreader.exe" \
    --no-gui --passphrase "krv sample" "Z:$PWD/examples/sample.vxa" "Z:$PWD/$1" | tr -d "\r" | tail -n 1
' run-sample "$out/windows") || code="no exit code (Wine or the launcher failed)"
echo "exit code: $code"
list "$out/windows"
check windows "$code" 0x00000000 "$out/windows"

if [ "$failed" -ne 0 ]; then
  echo "== the sample was NOT extracted correctly" >&2
  exit 1
fi
echo "== both extractions are correct"
