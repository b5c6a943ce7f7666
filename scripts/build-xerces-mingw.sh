#!/usr/bin/env bash
# Builds Xerces-C++ for Windows x86-64 (mingw-w64, static, XMLCh = char16_t) from the
# distribution's own source package, and installs it into a prefix inside the build tree.
# A prefix that is already built is reused.
#
#   bash scripts/build-xerces-mingw.sh [deps-dir]      (default: build/mingw-deps)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=${1:-build/mingw-deps}
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)
prefix=$deps/xerces
stamp=$prefix/.built

if [[ -f $stamp ]]; then
    echo "xerces for mingw: reusing $prefix"
    exit 0
fi

as_root() {
    if [[ $(id -u) -ne 0 ]]; then
        echo "needs root for: $*" >&2
        exit 1
    fi
    "$@"
}

# A deb-src entry beside the machine's own deb822 source file, so that apt-get source works.
sources_dir=/etc/apt/sources.list.d
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' "$sources_dir" /etc/apt/sources.list; then
    original=$sources_dir/debian.sources
    if [[ ! -f $original ]]; then
        echo "no $original to derive a deb-src entry from" >&2
        exit 1
    fi
    as_root sed 's/^Types: deb$/Types: deb-src/' "$original" >"$deps/debian-src.sources"
    as_root install -m 0644 "$deps/debian-src.sources" "$sources_dir/debian-src.sources"
    as_root apt-get update -q
fi
if ! command -v dpkg-source >/dev/null; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q dpkg-dev
fi

src_parent=$deps/src
mkdir -p "$src_parent"
src=$(find "$src_parent" -mindepth 1 -maxdepth 1 -type d -name 'xerces-c-*' | head -n 1)
if [[ -z $src ]]; then
    (cd "$src_parent" && apt-get source -q xerces-c)
    src=$(find "$src_parent" -mindepth 1 -maxdepth 1 -type d -name 'xerces-c-*' | head -n 1)
fi
if [[ -z $src ]]; then
    echo "apt-get source xerces-c gave no source tree in $src_parent" >&2
    exit 1
fi

build=$deps/xerces-build
cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF \
    -Dnetwork=OFF \
    -Dtranscoder=windows \
    -Dxmlch-type=char16_t
# Only the library: the test programs (tests/ThreadTest) do not cross-compile.
cmake --build "$build" --target xerces-c -j "$(nproc)"
# Debian's repacked source has no doc/html, which the install step copies. The samples' install
# rules would want programs that were not built: install the library and its docs only.
mkdir -p "$src/doc/html"
cmake --install "$build/src"
cmake --install "$build/doc"
touch "$stamp"
echo "xerces for mingw: installed in $prefix"
