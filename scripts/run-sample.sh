#!/usr/bin/env bash
# The program's main job on the bundled sample: sets everything up, builds
# both programs, extracts examples/sample.vxa (passphrase "krv sample") with
# the native krvreader and with krvreader.exe under Wine, and lists what each
# extracted.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

out=build/sample-output
rm -rf "$out"
mkdir -p "$out/linux" "$out/windows"

list() {
  (cd "$1" && find . -mindepth 1 | sort | while read -r p; do
    if [ -d "$p" ]; then echo "  $p/"; else echo "  $p ($(stat -c %s "$p") bytes)"; fi
  done)
}

echo "== build/linux/krvreader --no-gui --passphrase 'krv sample' examples/sample.vxa $out/linux"
status=0
build/linux/krvreader --no-gui --passphrase "krv sample" examples/sample.vxa "$out/linux" || status=$?
echo "exit status: $status"
list "$out/linux"

# Under Wine the launcher reports the full 32-bit exit code.
echo "== wine build/windows/krvreader.exe --no-gui --passphrase 'krv sample' examples\\sample.vxa $out/windows"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -e
  source scripts/wine-env.sh
  args=(--no-gui --passphrase "krv sample" "Z:$PWD/examples/sample.vxa" "Z:$PWD/'"$out"'/windows")
  launcher=build/windows/tests/wine/krvlaunch.exe
  if [ -f "$launcher" ]; then
    echo "exit code: $(wine "$launcher" --timeout 120000 "Z:$PWD/build/windows/krvreader.exe" "${args[@]}")"
  else
    status=0
    wine build/windows/krvreader.exe "${args[@]}" || status=$?
    echo "exit status (low 8 bits): $status"
  fi'
list "$out/windows"

if diff -r "$out/linux" "$out/windows" >/dev/null; then
  echo "== both extractions are identical"
else
  echo "== the two extractions differ" >&2
  exit 1
fi
