#!/usr/bin/env bash
# Runs every test: native logic and UI tests (in-memory model of Windows,
# sanitizers on), then the reproducibility check and the Windows-side tests
# under Wine, several at a time. Works on a fresh Debian 12 machine as root.
#   GW_BUILD=<dir>       build root (default: ./build)
#   GW_TEST_JOBS=<n>     suites run at once after the native tests (default 4)
#
# Each Wine suite has its own throw-away prefix, display and artifact names,
# and most of its time is spent waiting on the program, so a few run side by
# side. A suite's output is kept until it ends and then printed whole, so the
# log still reads one suite after another (in the order they ended).
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export GW_BUILD=${GW_BUILD:-$here/build}
jobs=${GW_TEST_JOBS:-4}
case $jobs in '' | *[!0-9]* | 0) echo "GW_TEST_JOBS must be a number from 1 up, not '$jobs'"; exit 2 ;; esac

setup_start=$SECONDS
bash "$here/scripts/install-deps.sh" || exit 1
bash "$here/scripts/build-all.sh" || { echo "build failed"; exit 1; }
# The authenticity suite builds these itself; made here, before the suites
# run side by side, no suite builds inside the folder the others read. Where
# this fails, the suite's own build fails again and says why.
cmake --build "$GW_BUILD/win32" --target gw_forged_installers -j"$(nproc)" >/dev/null 2>&1 || true
setup_seconds=$((SECONDS - setup_start))

outputs=$(mktemp -d "${TMPDIR:-/tmp}/gw-test-all.XXXXXX")
# output_of <suite name>: where its output goes (.out) and, for a suite of
# the pool, its exit code and seconds (.status).
output_of() { printf '%s/%s' "$outputs" "$(printf '%s' "$1" | tr -c 'A-Za-z0-9_.-' _)"; }

passed=0
failed=0
failed_names=()
declare -A seconds=() verdict=()
order=()

# finished <name> <status> <seconds>: prints the suite's output and counts it.
finished() {
  local name=$1 status=$2 took=$3 file
  file=$(output_of "$name")
  echo
  echo "======== $name"
  cat "$file.out"
  seconds[$name]=$took
  if [ "$status" = 0 ]; then
    verdict[$name]=pass
    passed=$((passed + 1))
  else
    verdict[$name]=FAIL
    failed=$((failed + 1))
    failed_names+=("$name")
  fi
  echo "-------- $name: ${verdict[$name]} ($took s)"
}

# run_alone <name> <command...>: in the foreground.
run_alone() {
  local name=$1 start=$SECONDS status=0 file
  shift
  order+=("$name")
  file=$(output_of "$name")
  "$@" </dev/null >"$file.out" 2>&1 || status=$?
  finished "$name" "$status" $((SECONDS - start))
}

# Suites of the pool: started in this order, at most $jobs at once.
pool_names=()
pool_commands=()
queue() {
  local name=$1
  shift
  pool_names+=("$name")
  pool_commands+=("$(printf '%q ' "$@")")
}

declare -A running=()
# Waits for one suite of the pool to end and prints it.
reap_one() {
  local pid name file status=1 took=0
  wait -n -p pid "${!running[@]}" 2>/dev/null
  [ -n "${pid:-}" ] || return 1
  name=${running[$pid]}
  unset "running[$pid]"
  file=$(output_of "$name")
  # No status file: the suite's shell itself was killed.
  read -r status took <"$file.status" 2>/dev/null || true
  finished "$name" "$status" "$took"
}

# On an interrupt, the suites still running are ended too: each runs under
# `timeout` in a process group of its own, which a Ctrl-C does not reach;
# timeout hands the TERM on to its suite, whose own clean-up then runs.
stop_pool() {
  local pid
  for pid in "${!running[@]}"; do
    echo "stopped: ${running[$pid]}" >&2
    pkill -TERM -P "$pid" 2>/dev/null
  done
  wait 2>/dev/null
}
trap 'stop_pool; exit 130' INT
trap 'stop_pool; exit 143' TERM
trap 'rm -rf "$outputs"' EXIT

run_pool() {
  local i name file
  for i in "${!pool_names[@]}"; do
    while [ "${#running[@]}" -ge "$jobs" ]; do reap_one || break; done
    name=${pool_names[$i]}
    order+=("$name")
    file=$(output_of "$name")
    (
      start=$SECONDS status=0
      eval "${pool_commands[$i]}" </dev/null >"$file.out" 2>&1 || status=$?
      echo "$status $((SECONDS - start))" >"$file.status"
    ) &
    running[$!]=$name
    echo "started: $name" >&2
  done
  while [ "${#running[@]}" -gt 0 ]; do reap_one || break; done
}

# Every ctest entry of the native build: the logic and UI tests and the
# house's own checks (layers, interface names). Alone: it keeps both cores
# busy by itself.
run_alone "native tests (ctest: $(ctest --test-dir "$GW_BUILD/native" -N | sed -n 's/^ *Test *#[0-9]*: //p' | xargs))" \
  ctest --test-dir "$GW_BUILD/native" --output-on-failure

# The Windows build above is one of the two builds the check compares when
# it was made from the commit itself (a working tree without changes).
reference=
if [ -z "$(git -C "$here" status --porcelain 2>/dev/null)" ] && [ -f "$GW_BUILD/win32/gwsvc-unsigned.exe" ]; then
  reference=$GW_BUILD/win32/gwsvc-unsigned.exe
fi

# The longest first, so that the last to start are short ones. The check
# builds gwsvc.exe again (twice when the working tree has changes): long, and
# busy on both cores rather than waiting.
longest_first=(test_wizard test_spoofed_requests test_service_tests reproducible test_dll_planting test_authenticity
  test_standin_suite test_publisher_nsis test_install test_planted_links test_refusals test_uninstall)
for base in "${longest_first[@]}"; do
  if [ "$base" = reproducible ]; then
    queue "reproducible gwsvc.exe" env GW_REPRO_REFERENCE="$reference" timeout 1200 \
      bash "$here/scripts/check-reproducible.sh" "${GW_PAYLOAD_DIR:-$GW_BUILD/win32/standin-payload}"
  elif [ -f "$here/tests/wine/$base.sh" ]; then
    queue "wine: $base" timeout 1200 bash "$here/tests/wine/$base.sh" "$GW_BUILD/win32"
  fi
done
queue "wine: harness self-test" timeout 900 bash "$here/tests/wine/selftest.sh"
for script in "$here"/tests/wine/test_*.sh "$here"/tests/wine/run_*.sh; do
  [ -f "$script" ] || continue
  base=$(basename "$script" .sh)
  case " ${longest_first[*]} " in *" $base "*) continue ;; esac
  queue "wine: $base" timeout 1200 bash "$script" "$GW_BUILD/win32"
done
pool_start=$SECONDS
run_pool
pool_seconds=$((SECONDS - pool_start))

echo
echo "time per suite ($jobs at once after the native tests; GW_TEST_JOBS):"
printf '  %5d s        %s\n' "$setup_seconds" "install and build"
total=0
for name in "${order[@]}"; do
  printf '  %5d s  %-4s  %s\n' "${seconds[$name]:-0}" "${verdict[$name]:-FAIL}" "$name"
  total=$((total + ${seconds[$name]:-0}))
done
echo "  $total s for the suites one after another; $pool_seconds s for those run side by side"
echo "  $SECONDS s in all (wall time, with install and build)"
[ "$failed" -eq 0 ] || printf 'failed suite: %s\n' "${failed_names[@]}"
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
