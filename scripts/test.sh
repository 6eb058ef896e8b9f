#!/usr/bin/env bash
# Builds Velvix with its tests and runs every test. Extra arguments go to ctest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

velvix_require_packages "${VELVIX_BUILD_PACKAGES[@]}" "${VELVIX_TEST_PACKAGES[@]}"
velvix_build
ctest --test-dir "$VELVIX_BUILD_DIR" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" "$@" \
    || velvix_die "some tests failed (see above)"
velvix_say "all tests passed"
