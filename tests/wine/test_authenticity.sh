#!/usr/bin/env bash
# The signature check on real signatures under Wine, in a 32-bit and a 64-bit
# prefix:
#  1. the fixtures of payloads/signing/make-fixtures.sh (made from the signed
#     stand-in GlntWchA.exe, or any program of the build) checked by
#     gw_win32_tests.exe, first without and then with the test root trusted;
#  2. unattended installs by builds whose GlntWchA.exe carries a forged
#     signature (target gw_forged_installers, built here when missing; all in
#     the first prefix, one in the other): each stops at the authenticity step
#     with exit code 7 and leaves no service;
#     the genuine build, as a control, passes the same step, and so does a
#     build whose GlntWchA.exe is signed the way a real publisher's is
#     (intermediate CA, SHA-1 time-stamping certificate; ECDSA time stamp).
#
#   tests/wine/test_authenticity.sh <build-dir>   # a build with cmake/mingw-i686.cmake
#
# Needs the targets gw_win32_tests, gwsvc and gw_signing_files (and, for the
# stand-in as input, gw_standin_files) built in <build-dir>.
#   GW_AUTH_BITS="32"   run in these prefixes only (default "32 64")
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
# shellcheck source=install_lib.sh
. "$here/install_lib.sh"

build=${1:?usage: test_authenticity.sh <build-dir>}
build=$(cd "$build" && pwd)
gw_win32_tests "$build"
exe=$GW_WIN32_TESTS
signing=$build/signing
input=$(find "$build" -path '*standin*' -name GlntWchA.exe -type f | head -n 1)
[ -n "$input" ] || input=$signing/trustroot.exe
for need in "$exe" "$signing/make-fixtures.sh" "$signing/trustroot.exe" "$input"; do
  if [ -z "$need" ] || [ ! -f "$need" ]; then
    t_fail "found $need (build gw_signing_files in $build)"
    t_summary
    exit 1
  fi
done
gw_build_files "$build" || { t_fail "build files"; t_summary; exit 1; }
artifacts=$build/artifacts
mkdir -p "$artifacts"

# The forgeries the trust provider of Wine lets through and the check must not.
forgeries="selfsigned selfmade rogueroot orphan leafissued tsbadsig tsotherdigest eviltwin"
# Signed the way a real publisher's program is: installs like the genuine build.
accepted="intermediate tsecdsa"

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

# Only the forged programs: a few links of the program, not a whole build.
# They are made from the stand-in suite; a build of the genuine suite has none.
if [ -z "$GW_PAYLOAD" ]; then
  echo "# no stand-in suite in $build: the forged installs are skipped"
  forgeries=
  accepted=
elif cmake --build "$build" --target gw_forged_installers >"$work/forged.log" 2>&1; then
  t_ok "forged installers built"
else
  tail -n 30 "$work/forged.log" >&2
  t_fail "cmake --build $build --target gw_forged_installers"
fi

wine_env_init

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

for bits in ${GW_AUTH_BITS:-32 64}; do
  (
    . "$here/lib.sh"
    wine_fresh_prefix "$bits" >/dev/null || { t_fail "fresh $bits-bit prefix"; exit 1; }
    fixtures_unix=$WINEPREFIX/drive_c/gwfixtures
    mkdir -p "$fixtures_unix"
    cp "$work"/fixtures/*.exe "$work/fixtures/root.der" "$fixtures_unix/"
    cp "$signing/trustroot.exe" "$fixtures_unix/"
    export GW_SIGNING_FIXTURES='C:\gwfixtures'

    # Without the test root the chain of the good file ends in an untrusted root.
    run_fixtures 0 "authenticity-untrusted-$bits"
    t_eq 0 "$WINE_RC" "$bits-bit untrusted root: fixture tests pass (log: $artifacts/authenticity-untrusted-$bits.log)"
    t_eq 0 "$(verdict good.exe "authenticity-untrusted-$bits")" "$bits-bit untrusted root: good.exe gives 0"

    wine_run 60 'C:\gwfixtures\trustroot.exe' 'C:\gwfixtures\root.der' >/dev/null 2>&1
    t_eq 0 "$WINE_RC" "$bits-bit: test root added to LocalMachine Root"

    run_fixtures 1 "authenticity-$bits"
    t_eq 0 "$WINE_RC" "$bits-bit trusted root: fixture tests pass (log: $artifacts/authenticity-$bits.log)"
    for f in good:1 tampered:0 unsigned:0 lowercase:0 otherpub:0 notimestamp:0 rfc3161:0 expiredtsa:0 \
      no-such-file:0 selfsigned:0 selfmade:0 rogueroot:0 orphan:0 leafissued:0 tsbadsig:0 tsotherdigest:0 \
      eviltwin:0 intermediate:1 tssha1:1 tsecdsa:1; do
      t_eq "${f#*:}" "$(verdict "${f%%:*}.exe" "authenticity-$bits")" "$bits-bit: ${f%%:*}.exe gives ${f#*:}"
    done
  )
done

# An unattended install whose GlntWchA.exe carries a forged signature.
# The new GlntWchA is checked before the service manager is opened, so a
# refused one costs nothing that was installed.
refused_log() {
  gw_step "Checking user is Administrator" OK
  gw_step "Checking Administrator privileges" OK
  gw_step "Extracting GlntWchA service" OK
  gw_step "Verifying service authenticity" ERROR
}
# Each forgery's verdict is shown in both prefixes by the fixture tests above;
# how the installer takes a refusal is the same for every forgery. So every
# forged installer runs in the first prefix, and one in each other.
first_bits=
for bits in ${GW_AUTH_BITS:-32 64}; do
  [ -n "$forgeries" ] || break
  if [ -z "$first_bits" ]; then
    first_bits=$bits
    in_prefix=$forgeries
  else
    in_prefix=${forgeries%% *}
  fi
  (
    . "$here/lib.sh"
    gw_prefix "$bits" || { t_fail "$bits-bit prefix"; exit 1; }
    expected=$(refused_log; echo x)
    expected=${expected%x}
    for name in $in_prefix; do
      program=$build/forged/$name/gwsvc.exe
      if [ ! -f "$program" ]; then
        t_fail "$bits-bit $name: $program built"
        continue
      fi
      wine_run "$GW_RUN_TIMEOUT" "$program" "${GW_INSTALL_AND_TEST[@]}" >/dev/null 2>&1
      t_eq 7 "$WINE_RC" "$bits-bit $name: unattended install exits 7"
      cp "$GW_LOG" "$artifacts/authenticity-install-$name-$bits.log" 2>/dev/null
      gw_check_log "$bits-bit $name: install stops at the authenticity step" "$expected" 7
      t_eq "" "$(ls "$GW_SYSDIR"/GlntWchA.exe* 2>/dev/null)" "$bits-bit $name: the refused GlntWchA.exe (and its staged copy) is deleted"
      t_eq MISSING "$(gw_service_state GlntWchA)" "$bits-bit $name: no GlntWchA service"
    done
    # The control: the genuine program passes the same step in the same prefix.
    gw_setup "${GW_INSTALL[@]}"
    t_eq 0 "$WINE_RC" "$bits-bit genuine build: unattended install exits 0"
    if gw_log_body | grep -qxF "$(gw_step "Verifying service authenticity" OK)"; then
      t_ok "$bits-bit genuine build: authenticity OK"
    else
      t_fail "$bits-bit genuine build: authenticity OK"
    fi
    gw_setup -u --no-display
    for name in $accepted; do
      program=$build/forged/$name/gwsvc.exe
      if [ ! -f "$program" ]; then
        t_fail "$bits-bit $name: $program built"
        continue
      fi
      wine_run "$GW_RUN_TIMEOUT" "$program" "${GW_INSTALL[@]}" >/dev/null 2>&1
      t_eq 0 "$WINE_RC" "$bits-bit $name: unattended install exits 0"
      cp "$GW_LOG" "$artifacts/authenticity-install-$name-$bits.log" 2>/dev/null
      if gw_log_body | grep -qxF "$(gw_step "Verifying service authenticity" OK)"; then
        t_ok "$bits-bit $name: authenticity OK"
      else
        t_fail "$bits-bit $name: authenticity OK"
      fi
      t_eq RUNNING "$(gw_service_state GlntWchA)" "$bits-bit $name: GlntWchA runs"
      gw_setup -u --no-display
    done
  )
done

t_summary
