#!/usr/bin/env bash
# The four firewall operations against Wine's firewall objects (a stub that
# answers S_OK and stores nothing), in a fresh 32-bit prefix: they must run
# without crashing and give what Wine gives. The answers are printed.
#
#   tests/wine/test_firewall.sh <build-dir>   # a build with cmake/mingw-i686.cmake
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"

build=${1:?usage: test_firewall.sh <build-dir>}
build=$(cd "$build" && pwd)
gw_win32_tests "$build"
exe=$GW_WIN32_TESTS
artifacts=$build/artifacts
mkdir -p "$artifacts"
log=$artifacts/firewall.log

wine_env_init
wine_fresh_prefix 32 >/dev/null || { t_fail "fresh 32-bit prefix"; t_summary; exit 1; }
wine_run 120 "$exe" --gtest_color=no --gtest_filter='Win32Firewall.*' >"$log" 2>&1
tr -d '\r' <"$log" >"$log.txt" && mv "$log.txt" "$log"
t_eq 0 "$WINE_RC" "firewall tests run to the end (log: $log)"
grep '^firewall:' "$log" | sed 's/^/  /'

answer() { grep -F "firewall: $1 " "$log" | head -n 1 | sed "s/^firewall: $1 //"; }
# What Wine 8.0 answers: every call S_OK, the firewall off, nothing ever listed.
t_eq "hr=0x00000000 profile=1" "$(answer GetProfile)" "GetProfile"
t_eq "hr=0x00000000 on=0" "$(answer IsOn)" "IsOn"
t_eq "hr=0x00000000 enabled=0" "$(answer AppIsEnabled)" "AppIsEnabled"
t_eq "hr=0x00000000" "$(answer AddApp)" "AddApp"
t_eq "hr=0x00000000 enabled=0" "$(answer 'AppIsEnabled after AddApp')" "AppIsEnabled after AddApp (Wine stores nothing)"
t_eq "hr=0x8007000e" "$(answer 'AddApp with empty name')" "AddApp with an empty name"

t_summary
