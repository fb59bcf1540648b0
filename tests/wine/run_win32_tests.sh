#!/usr/bin/env bash
# Runs the Windows-side tests (gw_win32_tests.exe: the platform layer's in
# platform/win32/, those of what is built on it in tests/win32/) under Wine, in
# a fresh 32-bit and a fresh 64-bit prefix.
#
#   tests/wine/run_win32_tests.sh <build-dir>     # a build with cmake/mingw-i686.cmake
#
# Each run's GoogleTest output is kept in <build-dir>/artifacts/win32-tests-<bits>.log.
# Extra arguments after the build folder go to the test program (e.g. --gtest_filter=...).
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"

build=${1:?usage: run_win32_tests.sh <build-dir> [gtest arguments]}
shift
build=$(cd "$build" && pwd)
gw_win32_tests "$build"
exe=$GW_WIN32_TESTS
artifacts=$build/artifacts
mkdir -p "$artifacts"

wine_env_init
for bits in 32 64; do
  wine_fresh_prefix "$bits" >/dev/null || { t_fail "$bits-bit: fresh prefix"; continue; }
  log=$artifacts/win32-tests-$bits.log
  # The test program checks IsWow64Process against what the prefix is.
  GW_EXPECT_WOW64=$([ "$bits" = 64 ] && echo 1 || echo 0) \
    wine_run 600 "$exe" --gtest_color=no "$@" >"$log" 2>&1
  tr -d '\r' <"$log" |
    grep -E '^\[==========\] .* ran|^\[  PASSED  \]|^\[  SKIPPED \] [0-9]+ tests?,|^\[  FAILED  \] .*\([0-9]+ ms\)$' |
    sed "s/^/  $bits-bit: /"
  t_eq 0 "$WINE_RC" "$bits-bit prefix: gw_win32_tests.exe (log: $log)"
  if grep -q '^\[  FAILED  \]' "$log"; then
    tr -d '\r' <"$log" | grep -B3 -A12 'Failure$' | head -n 80 >&2
  fi
  wine_cleanup
done

t_summary
