#!/usr/bin/env bash
# demo.sh [DIR]: the main job on a fresh machine. Installs what the build needs (as root), builds
# the default preset when korqrv is missing or older than the sources, and runs `korqrv demo`
# into DIR (default: a new temporary folder), which creates a sample QRV file set, reads it back
# and prints a summary. Extra arguments after DIR go to korqrv demo (for example --values N).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh cmake ninja-build g++ ccache pkg-config libgtest-dev \
    libgmock-dev libbenchmark-dev libicu-dev libxerces-c-dev

korqrv=build/default/document/korqrv
if [[ ! -x $korqrv ]] || [[ -n $(find CMakeLists.txt CMakePresets.json cmake platform foundation \
        host codec model bulk testhost document tools examples -newer "$korqrv" -type f \
        -print -quit) ]]; then
    echo "building (cmake --preset default) ..." >&2
    cmake --preset default >/dev/null
    cmake --build --preset default -j "$(nproc)" --target korqrv_tool >/dev/null
fi

dir=${1:-$(mktemp -d "${TMPDIR:-/tmp}/korqrv-demo.XXXXXX")}
shift || true
"$korqrv" demo "$dir" "$@"
echo "the file set is in $dir; look at it with $korqrv info $dir/demo.qrv (or dump, check)"
