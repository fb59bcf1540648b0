#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UBSan, the logic on
# the in-memory model of Windows) and runs each one for a bounded time.
#
#   scripts/fuzz.sh [seconds-per-target]      (default 60)
#
#   GW_BUILD=<dir>          build root (default ./build); the fuzz build is <dir>/fuzz
#   GW_FUZZ_TARGETS="..."   run only these (e.g. "fuzz_unpack_payload fuzz_game_config")
#   GW_FUZZ_PARALLEL=<n>    targets run at the same time (default 2)
#   GW_FUZZ_RUNS=<n>        also stop a target after n executions
#   GW_FUZZ_VERBOSE=1       let the toolkit print its own messages
#
# Each target's corpus grows in <build>/fuzz/corpus/<target> and is kept for
# the next run; fuzz/seeds/<target> is read as a second, read-only corpus.
# An input that crashes or breaks a checked rule is saved under
# fuzz/crashes/<target>/ (ignored by git); replay it with
#   <build>/fuzz/fuzz/<target> fuzz/crashes/<target>/<file>
# The exit status is 1 when any target found something.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${GW_BUILD:-$here/build}/fuzz
seconds=${1:-60}
parallel=${GW_FUZZ_PARALLEL:-2}
all_targets=(fuzz_command_line fuzz_unpack_payload fuzz_service_replies fuzz_game_config fuzz_service_log)
read -r -a targets <<<"${GW_FUZZ_TARGETS:-${all_targets[*]}}"

# clang's libFuzzer runtime is not part of the build's own dependencies.
fuzzer_runtime=(/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a)
if ! command -v clang++ >/dev/null || [ ! -f "${fuzzer_runtime[0]}" ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "== installing clang and its runtime libraries" >&2
    apt-get update -q >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends clang libclang-rt-dev >&2
  else
    echo "fuzz.sh: needs clang++ and libclang-rt-dev (run as root to install them)" >&2
    exit 1
  fi
fi

echo "== fuzz build ($build)" >&2
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DGW_SANITIZE=ON -DGW_BUILD_TESTS=OFF -DGW_BUILD_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >&2

# Inputs up to this size; the unpack and configuration targets stay small to keep their rate up.
max_len() {
  case $1 in
    fuzz_command_line) echo 512 ;;
    fuzz_unpack_payload | fuzz_game_config) echo 4096 ;;
    *) echo 8192 ;;
  esac
}

run_one() {
  local target=$1 short=${1#fuzz_}
  local corpus=$build/corpus/$target crashes=$here/fuzz/crashes/$target
  local dict=$here/fuzz/dict/$short.dict
  mkdir -p "$corpus" "$crashes"
  # -close_fd_mask=1: the code under test may print to stdout (UnpackPayload does for version 0).
  local args=(-max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1
    -print_final_stats=1 -artifact_prefix="$crashes/")
  [ -f "$dict" ] && args+=(-dict="$dict")
  [ -n "${GW_FUZZ_RUNS:-}" ] && args+=(-runs="$GW_FUZZ_RUNS")
  local seeds=()
  [ -d "$here/fuzz/seeds/$short" ] && seeds=("$here/fuzz/seeds/$short")
  # libFuzzer ends with a non-zero status on a finding; the log keeps the details.
  local status=0
  "$build/fuzz/$target" "${args[@]}" "$corpus" "${seeds[@]}" >"$build/$target.log" 2>&1 || status=$?
  echo "$status" >"$build/$target.status"
}

echo "== running ${#targets[@]} targets, ${seconds} s each, $parallel at a time" >&2
running=0
for target in "${targets[@]}"; do
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

found=0
printf '\n%-22s %12s %9s %8s  %s\n' target executions exec/s corpus findings
for target in "${targets[@]}"; do
  log=$build/$target.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  corpus=$(find "$build/corpus/$target" -type f | wc -l)
  if [ "$(cat "$build/$target.status")" = 0 ]; then
    verdict=none
  else
    found=1
    verdict="FOUND: $(grep -m1 -oE 'Test unit written to .*' "$log" || echo "see $log")"
  fi
  printf '%-22s %12s %9s %8s  %s\n' "$target" "${execs:-?}" "${rate:-?}" "$corpus" "$verdict"
done
exit "$found"
