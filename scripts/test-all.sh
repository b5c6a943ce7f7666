#!/usr/bin/env bash
# Installs what the build needs (as root), then configures, builds and tests every preset: the
# two native ones, a short smoke run of every fuzz target (libFuzzer, about 30 s each), then the
# Windows lane (mingw-w64 cross-build, tests under wine).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh cmake ninja-build g++ ccache pkg-config libgtest-dev \
    libgmock-dev libbenchmark-dev libicu-dev libxerces-c-dev libhdf5-dev

for preset in default asan; do
    echo "== preset $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$(nproc)"
    ctest --preset "$preset"
done

echo "== fuzz smoke run"
FUZZ_JOBS=3 bash scripts/fuzz-smoke.sh

bash scripts/test-mingw.sh
