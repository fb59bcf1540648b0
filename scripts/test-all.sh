#!/usr/bin/env bash
# Runs every test: native logic and UI tests (in-memory model of Windows,
# sanitizers on), then the Windows-side tests under Wine. Works on a fresh
# Debian 12 machine as root.
#   GW_BUILD=<dir>   build root (default: ./build)
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export GW_BUILD=${GW_BUILD:-$here/build}

bash "$here/scripts/install-deps.sh" || exit 1
bash "$here/scripts/build-all.sh" || { echo "build failed"; exit 1; }

passed=0
failed=0
failed_names=()
times=()
suite() {
  local name=$1 start=$SECONDS status=pass
  shift
  echo
  echo "======== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failed_names+=("$name")
    status=FAIL
  fi
  times+=("$(printf '%5d s  %-4s  %s' $((SECONDS - start)) "$status" "$name")")
}

# Every ctest entry of the native build: the logic and UI tests and the
# house's own checks (layers, interface names).
suite "native tests (ctest: $(ctest --test-dir "$GW_BUILD/native" -N | sed -n 's/^ *Test *#[0-9]*: //p' | xargs))" \
  ctest --test-dir "$GW_BUILD/native" --output-on-failure
# The Windows build above is one of the two builds the check compares when
# it was made from the commit itself (a working tree without changes).
reference=
if [ -z "$(git -C "$here" status --porcelain 2>/dev/null)" ] && [ -f "$GW_BUILD/win32/gwsvc-unsigned.exe" ]; then
  reference=$GW_BUILD/win32/gwsvc-unsigned.exe
fi
suite "reproducible gwsvc.exe" env GW_REPRO_REFERENCE="$reference" timeout 1200 bash "$here/scripts/check-reproducible.sh" \
  "${GW_PAYLOAD_DIR:-$GW_BUILD/win32/standin-payload}"
suite "wine: harness self-test" timeout 900 bash "$here/tests/wine/selftest.sh"
for script in "$here"/tests/wine/test_*.sh "$here"/tests/wine/run_*.sh; do
  [ -f "$script" ] || continue
  suite "wine: $(basename "$script" .sh)" timeout 1200 bash "$script" "$GW_BUILD/win32"
done

echo
echo "time per suite:"
printf '  %s\n' "${times[@]}"
echo "  $SECONDS s in all"
[ "$failed" -eq 0 ] || printf 'failed suite: %s\n' "${failed_names[@]}"
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
