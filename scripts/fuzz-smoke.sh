#!/usr/bin/env bash
# fuzz-smoke.sh [TARGET...]: builds the fuzz preset and runs every libFuzzer target (or the ones
# named: config, codec, model, ...) over its seed corpus in fuzz/corpus/TARGET, one after the
# other, each for FUZZ_SECONDS seconds (default 30) or FUZZ_RUNS executions, whichever ends
# first. A crash, a leak, an input that needs more than 1024 MB or more than 10 s is a failure;
# the input is kept as WORK/TARGET/crash-* (or leak-, oom-, timeout-).
#
# The inputs name files (a header, a log, a model, ...), and the code under test creates,
# replaces and deletes what they name. So each target runs in a private mount namespace in which
# every file system is read-only except its own work folder and a fresh /tmp. Where no such
# namespace can be made (not root), the targets run in their work folder without it, and the
# open-parameter target, whose inputs name log files to delete, is skipped.
#
# Environment: FUZZ_SECONDS, FUZZ_RUNS, FUZZ_JOBS (targets run at once; default 1), FUZZ_WORK (the
# folder of the work folders, default build/fuzz/work). Each run uses a copy of its target, so a
# rebuild does not touch a long run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${FUZZ_SECONDS:-30}
runs=${FUZZ_RUNS:--1}
jobs=${FUZZ_JOBS:-1}
workRoot=${FUZZ_WORK:-$root/build/fuzz/work}

bash scripts/install-packages.sh cmake ninja-build clang-16 libclang-rt-16-dev ccache \
    libicu-dev libxerces-c-dev >/dev/null

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 8 >/dev/null

targets=("$@")
if ((${#targets[@]} == 0)); then
    for binary in build/fuzz/fuzz/*_fuzz; do
        name=$(basename "$binary")
        targets+=("${name%_fuzz}")
    done
fi

sandbox=1
if ! unshare --mount --propagation private true 2>/dev/null; then
    sandbox=0
    echo "fuzz-smoke: no private mount namespace here: running without the read-only sandbox" >&2
fi

# run TARGET: one libFuzzer run; its log is WORK/TARGET/fuzz.log.
run() {
    local name=$1
    local work=$workRoot/$name
    rm -rf "$work"
    mkdir -p "$work/corpus"
    cp -r "$root/fuzz/corpus/$name/." "$work/corpus/" 2>/dev/null || true
    cp "$root/build/fuzz/fuzz/${name}_fuzz" "$work/"
    local command=("$work/${name}_fuzz" -rss_limit_mb=1024 -timeout=10
                   -max_total_time="$seconds" -runs="$runs" -print_final_stats=1
                   -artifact_prefix="$work/" "$work/corpus")
    if ((sandbox)); then
        # A fresh /tmp would hide a work folder or a source tree that lies under /tmp (the
        # header target reads the sample models from the source tree): then /tmp is made
        # read-only like the rest, and the temporary directory is a folder of the work folder.
        local freshTmp=1
        if [[ $work/ == /tmp/* || $root/ == /tmp/* ]]; then
            freshTmp=0
            mkdir -p "$work/tmp"
        fi
        unshare --mount --propagation private -- bash -c '
            set -e
            work=$1; freshTmp=$2; shift 2
            mount --bind "$work" "$work"
            mount -o remount,bind,ro /
            if ((freshTmp)); then
                mount -t tmpfs -o size=512m tmpfs /tmp
            else
                if mountpoint -q /tmp; then mount -o remount,bind,ro /tmp; fi
                export TMPDIR=$work/tmp
            fi
            mount -t tmpfs -o size=64m tmpfs /dev/shm
            cd "$work"
            exec "$@"' sandbox "$work" "$freshTmp" "${command[@]}" >"$work/fuzz.log" 2>&1
    else
        (cd "$work" && TMPDIR=$work "${command[@]}") >"$work/fuzz.log" 2>&1
    fi
}

passed=0
failed=0
skipped=0
declare -A pids=()
report() {
    local name=$1 status=$2
    local log=$workRoot/$name/fuzz.log
    local execs cov
    execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
    cov=$(grep -oE '(cov|ft): [0-9]+' "$log" | tail -2 | tr '\n' ' ' || true)
    if ((status == 0)); then
        passed=$((passed + 1))
        echo "fuzz $name: ok, ${execs:-?} executions, ${cov:-no coverage line}"
    else
        failed=$((failed + 1))
        echo "fuzz $name: FAILED (status $status), see $log"
        grep -E '^==[0-9]+==ERROR|^SUMMARY|Test unit written' "$log" | head -5 || true
    fi
}

for name in "${targets[@]}"; do
    if [[ ! -x build/fuzz/fuzz/${name}_fuzz ]]; then
        echo "fuzz $name: no such target" >&2
        failed=$((failed + 1))
        continue
    fi
    if ((!sandbox)) && [[ $name == config ]]; then
        echo "fuzz $name: skipped (needs the read-only sandbox)"
        skipped=$((skipped + 1))
        continue
    fi
    run "$name" &
    pids[$name]=$!
    while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
done
for name in "${!pids[@]}"; do
    status=0
    wait "${pids[$name]}" || status=$?
    report "$name" "$status"
done

echo "fuzz: $passed passed, $failed failed, $skipped skipped"
((failed == 0))
