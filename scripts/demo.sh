#!/usr/bin/env bash
# The program's main job, end to end on a fresh Debian 12 machine (as root):
# build gwsvc.exe with the stand-in suite, then in a throw-away Wine prefix
# install the suite and test it (gwsvc.exe -i --no-display
# --i-accept-the-gw-eula), print the setup log, un-install it with the
# registered un-installer (gwsvc.exe -u --no-display), print the log again.
# Exits non-zero when a run does not end with exit code 0.
#   GW_BUILD=<dir>          build root (default: ./build)
#   GW_PREFIX_BITS=32|64    the Windows to use (default 32)
#   GW_KEEP_PREFIX=1        keep the prefix afterwards (its path is printed)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export GW_BUILD=${GW_BUILD:-$here/build}
bits=${GW_PREFIX_BITS:-32}
# Install and tests take about half a minute; allow for a slow machine.
export GW_RUN_TIMEOUT=${GW_RUN_TIMEOUT:-600}
start=$SECONDS
failed=0

phase() { printf '\n== %s\n' "$*"; }
took() { printf '   (%d s)\n' $((SECONDS - $1)); }

phase "dependencies and build ($GW_BUILD)"
t=$SECONDS
bash "$here/scripts/install-deps.sh"
GW_WINDOWS_ONLY=1 bash "$here/scripts/build-all.sh"
took "$t"

# shellcheck source=../tests/wine/lib.sh
source "$here/tests/wine/lib.sh"
# shellcheck source=../tests/wine/install_lib.sh
source "$here/tests/wine/install_lib.sh"
gw_build_files "$GW_BUILD/win32"
wine_env_init

phase "a fresh $bits-bit Wine prefix that trusts the stand-in suite's test signing root"
t=$SECONDS
gw_prefix "$bits"
echo "   $WINEPREFIX"
took "$t"

print_log() {
  echo "---- setup log: C:\\windows\\system32\\LogFiles\\Glintwatch\\gwsvc.log ----"
  if [ -f "$GW_LOG" ]; then tr -d '\r' <"$GW_LOG"; echo; else echo "(no log)"; fi
  echo "--------------------------------------------------------------------"
}

phase "gwsvc.exe -i --no-display --i-accept-the-gw-eula   (install, then test)"
t=$SECONDS
gw_setup -i --no-display --i-accept-the-gw-eula
echo "exit code: $WINE_RC"
[ "$WINE_RC" = 0 ] || failed=1
print_log
took "$t"

echo "services:"
for name in GlntWchA GlntWchB GlntWchK; do
  printf '   %-9s %s\n' "$name" "$(gw_service_state "$name")"
done
echo "registered un-installer: $(gw_reg_value "$GW_UNINSTALL_KEY" UninstallString | cut -d' ' -f2-)"

phase "gwsvc.exe -u --no-display   (un-install, with the registered un-installer)"
t=$SECONDS
wine_run "$GW_RUN_TIMEOUT" "$GW_SYSDIR/gwsvc.exe" -u --no-display >/dev/null 2>&1
echo "exit code: $WINE_RC"
[ "$WINE_RC" = 0 ] || failed=1
print_log
took "$t"

echo "services:"
for name in GlntWchA GlntWchB GlntWchK; do
  printf '   %-9s %s\n' "$name" "$(gw_service_state "$name")"
done

printf '\n== done in %d s: %s\n' $((SECONDS - start)) "$([ "$failed" = 0 ] && echo "every run ended with exit code 0" || echo "a run FAILED")"
exit "$failed"
