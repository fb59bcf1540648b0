#!/usr/bin/env bash
# Builds the native benchmarks (optimised, no sanitizers) and prints their
# figures. Nothing here passes or fails on time; compare the figures between
# runs on the same machine.
#
#   scripts/bench.sh [--quick]
#
#   GW_BUILD=<dir>   build root (default ./build); the benchmark build is <dir>/bench
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${GW_BUILD:-$here/build}/bench
quick=()
[ "${1:-}" = --quick ] && quick=(--quick)

echo "== benchmark build ($build)" >&2
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGW_SANITIZE=OFF -DGW_BUILD_TESTS=OFF \
  -DGW_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target gw_benchmarks >&2

echo
echo "######## native: unpacking"
"$build/bench/gw_bench_unpack" "${quick[@]}"

echo
echo "######## native: the model's virtual clock"
"$build/bench/gw_bench_model_clock" "$([ ${#quick[@]} -gt 0 ] && echo 3 || echo 20)"
if [ -x "$build/bench/gw_tests_clock" ]; then
  # Test failures are the test run's business; the timing still stands.
  "$build/bench/gw_tests_clock" --gtest_brief=1 | sed -n '/^== Logic test suite/,$p' || true
fi

echo
echo "######## Windows (Wine)"
# ---- Wine benchmarks go here -------------------------------------------------
# gwsvc.exe under Wine (scripts/bench-wine.sh), when the Windows build is there.
win32=${GW_BUILD:-$here/build}/win32
if [ -f "$win32/gwsvc.exe" ]; then
  bash "$here/scripts/bench-wine.sh" "$win32" "${quick[@]}" || echo "  (the Wine benchmarks stopped early: exit $?)"
else
  echo "  (no Windows build in $win32: scripts/build-all.sh makes one)"
fi
