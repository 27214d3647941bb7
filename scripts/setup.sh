#!/usr/bin/env bash
# Installs every Debian package the project needs (idempotent; run as root).
set -euo pipefail
packages=(
  cmake make g++ googletest libgtest-dev libbenchmark-dev zlib1g-dev python3
  g++-mingw-w64-x86-64 gcc-mingw-w64-x86-64 binutils-mingw-w64-x86-64 mingw-w64-tools
  libz-mingw-w64-dev wine wine64 xvfb xauth x11-utils imagemagick xdotool
  clang libclang-rt-14-dev valgrind gnupg openssl time python3-cryptography
  lintian dpkg-dev groff-base man-db libisal-dev isal nasm xz-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
