#!/usr/bin/env bash
# Proves the Windows toolchain and the Wine harness end to end: builds the
# static wxMSW (cached), cross-builds tests/wine/smoke with cmake/mingw-i686.cmake,
# checks that the exe imports only Windows' own DLLs, then runs it in a fresh
# 32-bit and a fresh 64-bit prefix, answers its message box and checks the
# exit code.
#
#   tests/wine/selftest.sh            # uses/creates the cache in $GW_CACHE
#   WX_PREFIX=/path tests/wine/selftest.sh   # skip the wx build step
#
# The exe and screenshots (taken while the box is up) go to
# ${GW_ARTIFACTS:-a temp folder, printed at the end}.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$here/lib.sh"

SMOKE_EXIT=42   # what smoke.exe returns after its box was answered with OK

work=$(mktemp -d "${TMPDIR:-/tmp}/gw-selftest.XXXXXX")
artifacts=${GW_ARTIFACTS:-$work/artifacts}
mkdir -p "$artifacts"
if [ -n "${GW_ARTIFACTS:-}" ]; then
  trap 'rm -rf "$work"' EXIT
else
  trap 'rm -rf "$work/build"' EXIT
fi

if [ -z "${WX_PREFIX:-}" ]; then
  WX_PREFIX=$("$root/scripts/build-wxmsw.sh")
fi
export WX_PREFIX
t_ok "wxMSW prefix $WX_PREFIX"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if cmake -S "$here/smoke" -B "$work/build" "${generator[@]}" \
     -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
     -DCMAKE_BUILD_TYPE=Release >"$work/cmake.log" 2>&1 &&
   cmake --build "$work/build" >>"$work/cmake.log" 2>&1; then
  t_ok "smoke program cross-builds"
else
  cat "$work/cmake.log" >&2
  t_fail "smoke program cross-builds"
  t_summary
  exit 1
fi
exe=$work/build/smoke.exe
cp "$exe" "$artifacts/"

# Static linking: only DLLs every Windows has may be imported.
bad_dlls=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' |
  grep -Ev '^(kernel32|user32|gdi32|comdlg32|comctl32|advapi32|shell32|shlwapi|ole32|oleaut32|uxtheme|winspool|winmm|version|ws2_32|wsock32|rpcrt4|oleacc|msvcrt|imm32|psapi|userenv|setupapi|crypt32|secur32|iphlpapi|netapi32|dbghelp)\.dll$' || true)
t_eq "" "$bad_dlls" "smoke.exe imports only Windows DLLs"

wine_env_init
wine_start_display

for bits in 32 64; do
  wine_fresh_prefix "$bits" >/dev/null
  wine_run_bg "$exe"
  if id=$(wine_wait_window Message 60); then
    wine_screenshot "$artifacts/smoke-$bits.png"
    wine_screenshot "$artifacts/smoke-$bits-box.png" "$id"
    t_ok "$bits-bit: message box shown"
  else
    t_fail "$bits-bit: message box shown"
  fi
  if wine_answer_box Message Return 5; then
    t_ok "$bits-bit: message box answered"
  else
    t_fail "$bits-bit: message box answered"
  fi
  wine_wait 30
  t_eq "$SMOKE_EXIT" "$WINE_RC" "$bits-bit: exit code after OK"
  # Next round gets a new prefix and display.
  wine_cleanup
  wine_start_display
done

echo "artifacts: $artifacts" >&2
t_summary
