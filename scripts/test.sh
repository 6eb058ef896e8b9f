#!/usr/bin/env bash
# Builds Velvix with its tests and runs every test: the normal build (build/), the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/, built with clang),
# bounded libFuzzer runs of the settings load, and the style and static checks of
# scripts/lint.sh. Extra arguments go to every ctest run.
#
#   VELVIX_SANITIZERS=0      only the normal build and its tests
#   VELVIX_FUZZ_SECONDS=N    fuzz each window target for N seconds (default 60; 0: no fuzzing)
#   VELVIX_LOAD_FUZZ_SECONDS=N  fuzz the load-only target for N seconds (default 260 with 16
#                            cores or more, about a million inputs; 90 below that)
#   VELVIX_SOAK_SECONDS=N    length of the real-window soak test (default 120; 600 for the full
#                            ten minutes, e.g. VELVIX_SOAK_SECONDS=600 scripts/test.sh -R tst_soak)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

sanitizers="${VELVIX_SANITIZERS:-1}"
fuzz_seconds="${VELVIX_FUZZ_SECONDS:-60}"
jobs="$(nproc 2>/dev/null || echo 2)"
if [ "$jobs" -ge 16 ]; then
    load_fuzz_seconds="${VELVIX_LOAD_FUZZ_SECONDS:-260}"
else
    load_fuzz_seconds="${VELVIX_LOAD_FUZZ_SECONDS:-90}"
fi
# Half the cores: the soaks run beside the fuzzing.
load_fuzz_workers=$((jobs / 2 > 0 ? jobs / 2 : 1))

packages=("${VELVIX_BUILD_PACKAGES[@]}" "${VELVIX_TEST_PACKAGES[@]}")
[ "$sanitizers" = 0 ] || packages+=("${VELVIX_SANITIZER_PACKAGES[@]}")
velvix_require_packages "${packages[@]}"

# Warnings fail the test command's builds; a build of one's own keeps them warnings.
VELVIX_CMAKE_ARGS=(-DVELVIX_WERROR=ON)
velvix_build
velvix_say "build done after $SECONDS s"
normal_dir="$VELVIX_BUILD_DIR"
asan_dir="${VELVIX_ASAN_BUILD_DIR:-$VELVIX_ROOT/build-asan}"
if [ "$sanitizers" != 0 ]; then
    # The benchmarks are not tests; the sanitizer build leaves them out.
    VELVIX_BUILD_DIR="$asan_dir"
    # -O1 with line tables only, as sanitizer builds usually are: reports still name the file
    # and line, and the build costs a third less than with full debug information, which a
    # two-core machine feels.
    VELVIX_CMAKE_ARGS=(-DCMAKE_CXX_COMPILER=clang++ -DVELVIX_SANITIZE=ON -DVELVIX_BUILD_BENCH=OFF
        -DVELVIX_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG")
    velvix_build
    velvix_say "sanitizer build done after $SECONDS s"
fi

# One libFuzzer run of a target in the background: its workers, its time, its seed corpora.
# Qt is bounded in the program; a single allocation beyond 1 GB, or a worker beyond 2 GB, is a
# fault the run reports, and the sanitizer's own allocator answers anything larger with null.
velvix_fuzz_start() {
    local target="$1" workers="$2" seconds="$3" work tmp=/dev/shm
    shift 3
    [ -d "$tmp" ] && [ -w "$tmp" ] || tmp="${TMPDIR:-/tmp}"
    work="$asan_dir/fuzz-run/$target"
    mkdir -p "$work/corpus"
    rm -f "$work"/fuzz-*.log
    # The homes the targets write their files to live in memory: no disk flushes.
    local asan_options="${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_may_return_null=1"
    (cd "$work" && TMPDIR="$tmp" ASAN_OPTIONS="$asan_options" \
        exec "$asan_dir/tests/fuzz/fuzz_$target" \
        -jobs="$workers" -workers="$workers" -max_total_time="$seconds" -timeout=30 \
        -max_len=4096 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
        -dict="$VELVIX_ROOT/tests/fuzz/settings.dict" -artifact_prefix="$work/" \
        "$work/corpus" "$@" >"$work/fuzz.log" 2>&1) &
    fuzz_pids+=($!)
}

# Waits for the runs started, in order; prints each target's count of inputs and adds it to
# fuzz_total. Returns non-zero when one found a fault.
velvix_fuzz_wait() {
    local target work runs seconds failed=0
    for target in "$@"; do
        work="$asan_dir/fuzz-run/$target"
        if ! wait "${fuzz_pids[0]}"; then
            failed=1
            cat "$work"/fuzz-*.log
            velvix_say "fuzz_$target found a fault; the input is in $work (crash-*, leak-*," \
                "timeout-*, oom-*); keep it in tests/fuzz/regressions/$target/"
        fi
        fuzz_pids=("${fuzz_pids[@]:1}")
        runs="$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$work"/fuzz-*.log |
            awk '{ n += $1 } END { print n + 0 }')"
        seconds="$(sed -n 's/.*in \([0-9]*\) second(s).*/\1/p' "$work"/fuzz-*.log |
            sort -n | tail -1)"
        velvix_say "fuzz_$target: $runs inputs in ${seconds:-?} s"
        fuzz_total=$((fuzz_total + runs))
    done
    return "$failed"
}

# First the two targets that show the window, three workers each, as long as
# VELVIX_FUZZ_SECONDS says; then the load-only target on half the cores, long enough for about
# a million inputs on a 16-core machine. Each starts from its seed corpus (the kept crash
# inputs, some of them large, replay as plain tests instead); new inputs and any crash stay in
# the build folder.
velvix_fuzz() {
    local failed=0 corpus="$VELVIX_ROOT/tests/fuzz/corpus"
    fuzz_pids=()
    fuzz_total=0
    velvix_fuzz_start native_store 3 "$fuzz_seconds" "$corpus/native_store"
    velvix_fuzz_start json_file 3 "$fuzz_seconds" "$corpus/json_file"
    velvix_fuzz_wait native_store json_file || failed=1
    if [ "$load_fuzz_seconds" != 0 ]; then
        velvix_fuzz_start store_load "$load_fuzz_workers" "$load_fuzz_seconds" \
            "$corpus/native_store" "$corpus/json_file"
        velvix_fuzz_wait store_load || failed=1
    fi
    [ "$failed" != 0 ] || velvix_say "fuzzing: $fuzz_total inputs, no fault found"
    return "$failed"
}

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
failures=()
# The closing summary: a line per stage, then what failed and why.
stages=()
causes=()

# Notes a stage's result for the summary.
stage_done() {
    local name="$1" status="$2"
    stages+=("$(printf '%-4s  %s' "$status" "$name")")
    [ "$status" = pass ] || failures+=("$name")
}

# The failed tests of a ctest run in `dir`, each with the first lines of its failure from the
# run's output in `log`.
ctest_causes() {
    local name="$1" dir="$2" log="$3" failed="$2/Testing/Temporary/LastTestsFailed.log" test
    [ -f "$failed" ] || { causes+=("$name: see its output above"); return; }
    while IFS=: read -r _ test; do
        causes+=("$name: $test")
        while IFS= read -r line; do
            causes+=("    ${line:0:160}")
        done < <(awk -v t="$test" '
            $0 ~ "Test +#[0-9]+: " t " " { inside = 1; next }
            inside && $0 ~ "Test +#[0-9]+: " { exit }
            inside && /FAIL!|Loc:|ERROR|error:|Assertion|Timeout|Segmentation|Aborted|Exception/ {
                print; if (++n == 3) exit
            }' "$log")
    done <"$failed"
}

# Runs ctest on a build folder, that many tests at once, with the given filter, printing its
# output under a heading; notes the result and, on a failure, the failed tests.
run_ctest() {
    local name="$1" dir="$2" parallel="$3" log
    shift 3
    log="$logs/ctest-${#stages[@]}"
    printf '\n=== %s (%s) ===\n' "$name" "$dir"
    if ctest --test-dir "$dir" --output-on-failure -j "$parallel" "$@" 2>&1 | tee "$log"; then
        stage_done "$name" pass
    else
        stage_done "$name" FAIL
        ctest_causes "$name" "$dir" "$log"
    fi
    velvix_say "$name: done after $SECONDS s"
}

# The result of a stage whose output went to `log`: on a failure, its telling lines.
log_stage() {
    local name="$1" status="$2" log="$3" pattern="$4"
    if [ "$status" = 0 ]; then
        stage_done "$name" pass
        return
    fi
    stage_done "$name" FAIL
    while IFS= read -r line; do
        causes+=("$name: ${line:0:160}")
    done < <(grep -E "$pattern" "$log" | head -n 4)
}

# First the suites without the soak, one build at a time, and in each the real-window tests
# after the others and only a few at once: they watch for what a gadget shows within a second
# or two (an alert at the hour, a menu), and a machine loaded with every test at once, above
# all with sanitized gadgets, stretches a gadget's frames past that.
x11_jobs=$((jobs < 3 ? jobs : 3))
run_suite() {
    local name="$1" dir="$2"
    shift 2
    run_ctest "$name" "$dir" "$jobs" -LE 'soak|x11' "$@"
    run_ctest "$name, real windows" "$dir" "$x11_jobs" -L x11 -LE soak "$@"
}
run_suite "tests" "$normal_dir" "$@"
[ "$sanitizers" = 0 ] ||
    run_suite "tests under AddressSanitizer and UndefinedBehaviorSanitizer" "$asan_dir" "$@"

# Then the long, light runs side by side: the soak of each build and the fuzz run.
if [ "$sanitizers" != 0 ]; then
    velvix_say "the soaks and the fuzz run, side by side"
else
    velvix_say "the soak"
fi
ctest --test-dir "$normal_dir" --output-on-failure -L soak "$@" >"$logs/soak" 2>&1 &
soak_pid=$!
# The style and static checks, beside the soaks on a quarter of the cores: clang-tidy spends
# most of its time reading the toolkit's headers, and the soaks leave the machine half idle.
VELVIX_LINT_JOBS=$((jobs / 4 > 0 ? jobs / 4 : 1)) \
    "$VELVIX_ROOT/scripts/lint.sh" "$normal_dir" >"$logs/lint" 2>&1 &
lint_pid=$!
if [ "$sanitizers" != 0 ]; then
    ctest --test-dir "$asan_dir" --output-on-failure -L soak "$@" >"$logs/asan-soak" 2>&1 &
    asan_soak_pid=$!
    if [ "$fuzz_seconds" != 0 ]; then
        velvix_fuzz >"$logs/fuzz" 2>&1 &
        fuzz_pid=$!
    fi
fi
if [ "$sanitizers" != 0 ] && [ "$fuzz_seconds" != 0 ]; then
    status=0
    wait "$fuzz_pid" || status=$?
    printf '\n=== fuzzing the settings load ===\n'
    cat "$logs/fuzz"
    log_stage "fuzzing" "$status" "$logs/fuzz" 'ERROR: libFuzzer|found a fault|SUMMARY:'

fi
if [ "$sanitizers" != 0 ]; then
    status=0
    wait "$asan_soak_pid" || status=$?
    printf '\n=== soak under the sanitizers (%s) ===\n' "$asan_dir"
    cat "$logs/asan-soak"
    log_stage "soak under the sanitizers" "$status" "$logs/asan-soak" 'FAIL!|Loc:|ERROR|Timeout'

fi
status=0
wait "$lint_pid" || status=$?
printf '\n=== style and static checks (%s) ===\n' "$normal_dir"
cat "$logs/lint"
log_stage "style and static checks" "$status" "$logs/lint" 'differ|warning:|error:|^  '

status=0
wait "$soak_pid" || status=$?
printf '\n=== soak (%s) ===\n' "$normal_dir"
cat "$logs/soak"
log_stage "soak" "$status" "$logs/soak" 'FAIL!|Loc:|ERROR|Timeout'

printf '\n=== summary ===\n'
printf '%s\n' "${stages[@]}"
if [ "${#failures[@]}" -ne 0 ]; then
    printf '\nwhat failed:\n'
    printf '%s\n' "${causes[@]}" | head -n 8
    velvix_die "failed: ${failures[*]} (after $SECONDS s)"
fi
velvix_say "all tests passed in $SECONDS s"
