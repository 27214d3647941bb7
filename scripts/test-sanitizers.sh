#!/usr/bin/env bash
# The native unit, end-to-end and corpus-replay tests once more in an
# AddressSanitizer + UndefinedBehaviorSanitizer build (gcc, build/asan), with
# LeakSanitizer on. Sanitizer reports of every process, the programs the
# tests start included, are collected in build/asan/sanitizer-logs; any
# report fails, even when the test that caused it passed.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRV_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$(nproc)"
logs=$PWD/build/asan/sanitizer-logs
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$logs/asan"
export UBSAN_OPTIONS="print_stacktrace=1:log_path=$logs/ubsan"
status=0
(cd build/asan && ctest --output-on-failure -j "$(nproc)") || status=$?
if compgen -G "$logs/*" >/dev/null; then
  echo "Sanitizer reports:" >&2
  cat "$logs"/* >&2
  status=1
fi
exit "$status"
