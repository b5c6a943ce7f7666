#!/usr/bin/env bash
# The Windows x86-64 lane: cross-builds korqrv.dll and every test suite with mingw-w64 and runs
# the suites under wine through CTest (preset mingw). Installs the cross tools and wine when
# missing (as root), and builds Xerces-C++ for mingw once (scripts/build-xerces-mingw.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh cmake ninja-build g++-mingw-w64-x86-64 wine64 wine googletest \
    dpkg-dev

bash scripts/build-xerces-mingw.sh build/mingw-deps

# One wine server for the whole run, started detached (no inherited pipes, or CTest waits on
# them) and stopped when the script ends in any way, so that no wine process is left running.
# The prefix is the one the toolchain gives the test programs; its first start creates it.
export WINEPREFIX=$PWD/build/mingw/wine-prefix WINEDEBUG=-all
unset DISPLAY
stop_wine() {
    if [[ -d $WINEPREFIX ]]; then
        wineserver -k >/dev/null 2>&1 </dev/null || true
        timeout 30 wineserver -w >/dev/null 2>&1 </dev/null || true
    fi
}
trap stop_wine EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "== preset mingw"
cmake --preset mingw
cmake --build --preset mingw -j "$(nproc)"

# A server that is already running for this prefix is used as it is.
wineserver -p >/dev/null 2>&1 </dev/null || true
wine wineboot >/dev/null 2>&1 </dev/null
# Windows 10, which answers GetVersionEx with 6.2 to programs without a manifest.
wine winecfg -v win10 >/dev/null 2>&1 </dev/null
# Now and then wine fails to start a test program (it exits at once, printing nothing) or hangs
# one; the mingw test preset therefore gives each test up to three runs of at most 60 s each.
# A test that fails for a reason of its own fails all three.
ctest --preset mingw
