#!/usr/bin/env bash
# The signature check on real signatures under Wine: the fixtures of
# payloads/signing/make-fixtures.sh (made from the signed stand-in GlntWchA.exe,
# or any program of the build) checked by gw_win32_tests.exe in a fresh
# 32-bit prefix, first without and then with the test root trusted.
#
#   tests/wine/test_authenticity.sh <build-dir>   # a build with cmake/mingw-i686.cmake
#
# Needs the targets gw_win32_tests and gw_signing_files (and, for the stand-in
# as input, gw_standin_files) built in <build-dir>.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"

build=${1:?usage: test_authenticity.sh <build-dir>}
build=$(cd "$build" && pwd)
exe=$(find "$build" -name gw_win32_tests.exe -type f | head -n 1)
signing=$build/signing
input=$(find "$build" -path '*standin*' -name GlntWchA.exe -type f | head -n 1)
[ -n "$input" ] || input=$signing/trustroot.exe
for need in "$exe" "$signing/make-fixtures.sh" "$signing/trustroot.exe" "$input"; do
  if [ -z "$need" ] || [ ! -f "$need" ]; then
    t_fail "found ${need:-gw_win32_tests.exe} (build gw_win32_tests and gw_signing_files in $build)"
    t_summary
    exit 1
  fi
done
artifacts=$build/artifacts
mkdir -p "$artifacts"

work=$(mktemp -d "${TMPDIR:-/tmp}/gw-authenticity.XXXXXX")
trap 'rm -rf "$work"' EXIT
if GW_PKI_DIR=$signing/pki bash "$signing/make-fixtures.sh" "$input" "$work/fixtures" >"$work/fixtures.log" 2>&1; then
  t_ok "fixtures made from $(basename "$input")"
else
  cat "$work/fixtures.log" >&2
  t_fail "make-fixtures.sh"
  t_summary
  exit 1
fi

wine_env_init
wine_fresh_prefix 32 >/dev/null || { t_fail "fresh 32-bit prefix"; t_summary; exit 1; }
fixtures_unix=$WINEPREFIX/drive_c/gwfixtures
mkdir -p "$fixtures_unix"
cp "$work"/fixtures/*.exe "$work/fixtures/root.der" "$fixtures_unix/"
cp "$signing/trustroot.exe" "$fixtures_unix/"
export GW_SIGNING_FIXTURES='C:\gwfixtures'

# Runs the fixture tests; $1 = what good.exe must give, $2 = log name.
run_fixtures() {
  local log=$artifacts/$2.log
  GW_EXPECT_GOOD=$1 wine_run 300 "$exe" --gtest_color=no --gtest_filter='Win32TrustFixtures.*' >"$log" 2>&1
  tr -d '\r' <"$log" >"$log.txt" && mv "$log.txt" "$log"
  grep '^authenticity:' "$log" | sed 's/^/  /'
  if grep -q '^\[  FAILED  \]' "$log"; then
    grep -B3 -A12 'Failure$' "$log" | head -n 60 >&2
  fi
}

verdict() { sed -n "s/^authenticity: $1 verdict=\([0-9]*\).*/\1/p" "$artifacts/$2.log"; }

# Without the test root the chain of the good file ends in an untrusted root.
run_fixtures 0 authenticity-untrusted
t_eq 0 "$WINE_RC" "untrusted root: fixture tests pass (log: $artifacts/authenticity-untrusted.log)"
t_eq 0 "$(verdict good.exe authenticity-untrusted)" "untrusted root: good.exe gives 0"

wine_run 60 'C:\gwfixtures\trustroot.exe' 'C:\gwfixtures\root.der' >/dev/null 2>&1
t_eq 0 "$WINE_RC" "test root added to LocalMachine Root"

run_fixtures 1 authenticity
t_eq 0 "$WINE_RC" "trusted root: fixture tests pass (log: $artifacts/authenticity.log)"
for f in good:1 tampered:0 unsigned:0 lowercase:0 otherpub:0 notimestamp:0 rfc3161:0 expiredtsa:0 no-such-file:0; do
  t_eq "${f#*:}" "$(verdict "${f%%:*}.exe" authenticity)" "${f%%:*}.exe gives ${f#*:}"
done

t_summary
