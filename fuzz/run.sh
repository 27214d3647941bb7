#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz and runs each named
# target (default: every harness) for SECONDS, one after the other. New
# coverage goes to build/fuzz/corpus-work/<name>; crashing, leaking and slow
# inputs to build/fuzz/artifacts/<name>/ — copy those into fuzz/corpus/<name>/
# once fixed, as regression inputs.
# Usage: fuzz/run.sh SECONDS [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS [NAME...]}
shift
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do
    n=$(basename "$f" .cpp)
    n=${n#fuzz_}
    case "$n" in check|support) ;; *) names+=("$n") ;; esac
  done
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKRV_FUZZ=ON -DKRV_SANITIZE=ON >/dev/null
# Scratch trees of the harnesses on a memory file system when there is one.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
for name in "${names[@]}"; do
  cmake --build build/fuzz --target "fuzz_$name" -j "$(nproc)"
  work=build/fuzz/corpus-work/$name
  artifacts=build/fuzz/artifacts/$name
  mkdir -p "$work" "$artifacts" "fuzz/corpus/$name"
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  echo "== fuzz_$name for ${seconds}s"
  "build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "${dict[@]}" \
    "$work" "fuzz/corpus/$name"
done
