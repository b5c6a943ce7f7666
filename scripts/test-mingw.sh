#!/usr/bin/env bash
# The Windows x86-64 lane: cross-builds korqrv.dll and every test suite with mingw-w64 and runs
# the suites under wine through CTest (preset mingw). Installs the cross tools and wine when
# missing (as root), and builds Xerces-C++ for mingw once (scripts/build-xerces-mingw.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-mingw-w64-x86-64 wine64 wine googletest dpkg-dev)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    if [[ $(id -u) -ne 0 ]]; then
        echo "missing packages: ${missing[*]}" >&2
        echo "install them (apt-get install ${missing[*]}) or run this script as root" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q "${missing[@]}"
fi

bash scripts/build-xerces-mingw.sh build/mingw-deps

echo "== preset mingw"
cmake --preset mingw
cmake --build --preset mingw -j "$(nproc)"

# One wine server for the whole run, started detached (no inherited pipes, or CTest waits on
# them) and stopped at the end, so that nothing is left running. The prefix is the one the
# toolchain gives the test programs; its first start creates it.
export WINEPREFIX=$PWD/build/mingw/wine-prefix WINEDEBUG=-all
unset DISPLAY
stop_wine() { wineserver -k >/dev/null 2>&1 </dev/null || true; }
trap stop_wine EXIT
wineserver -p >/dev/null 2>&1 </dev/null
wine wineboot >/dev/null 2>&1 </dev/null
ctest --preset mingw
