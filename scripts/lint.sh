#!/usr/bin/env bash
# Checks the project's C++ sources without changing them: the include direction between the
# folders of src/velvix, clang-format on src/, tests/, bench/ and tools/, and clang-tidy (the
# committed .clang-tidy) on src/.
#
#   scripts/lint.sh [build folder]      (default: build; it needs compile_commands.json)
#   VELVIX_LINT_JOBS=N                  clang-tidy processes at once (default: every core)
#
# Exits non-zero when either finds something.
set -u
cd "$(dirname "$0")/.."

build_dir=${1:-build}
jobs=${VELVIX_LINT_JOBS:-$(nproc)}
status=0

mapfile -t all_sources < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
    'bench/*.cpp' 'bench/*.h' 'tools/*.cpp' 'tools/*.h')
mapfile -t tidy_sources < <(git ls-files -- 'src/*.cpp')

# Each folder includes only itself and the folders below it: core never reaches a widget
# folder, and faces and alerts never reach the window or the dialogs.
declare -A may_include=(
    [core]="core themes"
    [themes]="core themes"
    [faces]="core themes faces"
    [alerts]="core themes faces alerts"
    [dialogs]="core themes faces alerts dialogs"
    [window]="core themes faces alerts dialogs window"
)
wrong_way=()
for folder in "${!may_include[@]}"; do
    while IFS= read -r line; do
        target=${line#*\"velvix/}
        target=${target%%/*}
        [[ " ${may_include[$folder]} " == *" $target "* ]] || wrong_way+=("$line")
    done < <(git grep -n '^#include "velvix/' -- "src/velvix/$folder/" 2>/dev/null)
done
for file in $(git ls-files -- 'src/velvix/*'); do
    folder=${file#src/velvix/}
    folder=${folder%%/*}
    [[ -n ${may_include[$folder]+set} ]] || wrong_way+=("$file: a folder the include rules do not know")
done
if ((${#wrong_way[@]})); then
    status=1
    echo "includes: these run against the layers (core, themes < faces < alerts < dialogs < window):"
    printf '  %s\n' "${wrong_way[@]}"
else
    echo "includes: every folder includes only itself and the layers below it"
fi

format_log=$(mktemp)
tidy_log=$(mktemp)
trap 'rm -f "$format_log" "$tidy_log"' EXIT

printf '%s\0' "${all_sources[@]}" |
    xargs -0 -n 16 -P "$jobs" clang-format --dry-run --Werror >"$format_log" 2>&1
format_files=$(grep -o '^[^:]*\.\(cpp\|h\):[0-9]*:[0-9]*: error' "$format_log" | cut -d: -f1 | sort -u)
if [[ -n $format_files ]]; then
    status=1
    echo "clang-format: these files differ from the committed style (run clang-format -i):"
    sed 's/^/  /' <<<"$format_files"
else
    echo "clang-format: ${#all_sources[@]} files, all formatted"
fi

if [[ ! -f $build_dir/compile_commands.json ]]; then
    echo "clang-tidy: $build_dir/compile_commands.json is missing; configure that build first" >&2
    exit 2
fi
start=$(date +%s)
printf '%s\0' "${tidy_sources[@]}" |
    xargs -0 -n 1 -P "$jobs" clang-tidy -p "$build_dir" --quiet >"$tidy_log" 2>/dev/null
tidy_status=$?
seconds=$(($(date +%s) - start))
findings=$(grep -E '^/.*: (warning|error): ' "$tidy_log" | sort -u)
if [[ -n $findings || $tidy_status -ne 0 ]]; then
    status=1
    echo "clang-tidy: findings in ${#tidy_sources[@]} files (${seconds} s):"
    if [[ -n $findings ]]; then
        sed 's/^/  /' <<<"$findings"
    else
        cat "$tidy_log"
    fi
else
    echo "clang-tidy: ${#tidy_sources[@]} files, no findings (${seconds} s)"
fi
exit "$status"
