#!/usr/bin/env bash
# The program's main job, end to end on a fresh Debian 12 machine (as root):
# build gwsvc.exe with the stand-in suite, then in a throw-away Wine prefix
# install the suite, test it, and un-install it, printing the setup log of
# each run.
#   GW_BUILD=<dir>   build root (default: ./build)
#   GW_PREFIX_BITS=32|64   the Windows to use (default 32)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export GW_BUILD=${GW_BUILD:-$here/build}
bits=${GW_PREFIX_BITS:-32}

"$here/scripts/install-deps.sh"
"$here/scripts/build-all.sh"

# shellcheck source=../tests/wine/lib.sh
source "$here/tests/wine/lib.sh"
wine_env_init
wine_fresh_prefix "$bits" >/dev/null
wine_start_display

exe="$GW_BUILD/win32/gwsvc.exe"
signing="$GW_BUILD/win32/signing"
log="$(wine_sysdir)/LogFiles/Glintwatch/gwsvc.log"

echo "== trusting the stand-in suite's test signing root in this prefix"
wine_run 60 "$signing/trustroot.exe" "$(winepath -w "$signing/root.der")"

echo "== gwsvc.exe -i --no-display --i-accept-the-gw-eula   (install, then test)"
wine_run 600 "$exe" -i --no-display --i-accept-the-gw-eula
echo "exit code: $WINE_RC"
echo "---- setup log ----"; tr -d '\r' < "$log"; echo; echo "-------------------"

echo "== services after the install"
wine_run 30 sc query GlntWchA | tr -d '\r' | grep -E 'SERVICE_NAME|STATE' || true

echo "== gwsvc.exe -u --no-display   (un-install)"
wine_run 300 "$exe" -u --no-display
echo "exit code: $WINE_RC"
echo "---- setup log ----"; tr -d '\r' < "$log"; echo; echo "-------------------"
