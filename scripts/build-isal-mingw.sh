#!/usr/bin/env bash
# Builds ISA-L's inflate and checksum units as a static library for the
# mingw-w64 build, from Debian's source package libisal 2.30.0, into
# build/isal-mingw/{include,lib}. apt fetches the source through a sources
# list and state directory of the project's own under build/isal-mingw/apt
# (the machine's apt configuration is left alone). Cached: once the library
# is there, nothing is fetched or built again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD/build/isal-mingw
version=2.30.0-5
[ -f "$root/lib/libisal.a" ] && [ -f "$root/include/isa-l/igzip_lib.h" ] && exit 0

apt_dir=$root/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$root/src"
cat > "$apt_dir/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_opts=(
  -o Dir::Etc::sourcelist="$apt_dir/debian-src.sources"
  -o Dir::Etc::sourceparts=/nonexistent
  -o Dir::State::Lists="$apt_dir/lists"
  -o Dir::Cache="$apt_dir/cache"
  -o APT::Sandbox::User=root
)
if ! compgen -G "$root/src/libisal_*.dsc" >/dev/null; then
  apt-get -qq "${apt_opts[@]}" update
  (cd "$root/src" && apt-get -qq "${apt_opts[@]}" source --download-only "libisal=$version")
fi
rm -rf "$root/src/tree"
dpkg-source --no-check -x "$root"/src/libisal_*.dsc "$root/src/tree" >/dev/null

# Only what inflate needs: the igzip units (decoder, its assembly, Adler-32)
# and the checksum units they call. Makefile.unx knows arch=mingw.
cd "$root/src/tree"
make -f Makefile.unx -j "$(nproc)" arch=mingw units="igzip crc" host_cpu=x86_64 have_threads=n \
  CC=x86_64-w64-mingw32-gcc AR=x86_64-w64-mingw32-ar AS=nasm lib_name=bin/isa-l.a bin/isa-l.a >/dev/null
mkdir -p "$root/lib" "$root/include/isa-l"
cp bin/isa-l.a "$root/lib/libisal.a"
cp include/igzip_lib.h include/types.h "$root/include/isa-l/"
