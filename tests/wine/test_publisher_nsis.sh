#!/usr/bin/env bash
# A game's own installer, made with NSIS from examples/nsis/game-installer.nsi
# (gwsvc.exe embedded), run silently under Wine in a fresh 32-bit and a fresh
# 64-bit prefix:
#   a game folder whose gwclgame.cfg cannot be written   the installer stops
#                     and records exit code 6 with its meaning;
#   install (/S)      the installer exits with 0 and records "exit code 0";
#                     GlntWchA running; the client files and gwclgame.cfg in
#                     the game folder; the un-installer copied into its own
#                     folder, though the entry names the copy in the system
#                     directory (under Wine every folder but that one is
#                     owned by the user); nothing put on the screen;
#   uninstall (/S)    the game's uninstaller removes the suite through the
#                     registered QuietUninstallString (a C:\Program.exe planted
#                     beside "Program Files" never runs): no service, no entry,
#                     no service file, no client file, no game folder, no
#                     un-installer folder; nothing put on the screen.
#
#   tests/wine/test_publisher_nsis.sh <build-dir>   # the Windows build (build/win32)
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
# shellcheck source=install_lib.sh
. "$here/install_lib.sh"

gw_build_files "${1:?usage: test_publisher_nsis.sh <build-dir>}" || exit 2
command -v makensis >/dev/null || { echo "needs makensis (scripts/install-deps.sh installs nsis)"; exit 2; }

GAME_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QuillbarrowGame'
INSTALLER=$GW_ARTIFACTS/quillbarrow-game.exe

# The installer, built once for both prefixes.
if makensis -V2 -DGWSVC_EXE="$GW_EXE" -DOUTFILE="$INSTALLER" "$root/examples/nsis/game-installer.nsi" \
  >"$GW_ARTIFACTS/makensis.log" 2>&1 && [ -s "$INSTALLER" ]; then
  t_ok "makensis builds the example installer"
else
  t_fail "makensis builds the example installer:"
  sed 's/^/    /' "$GW_ARTIFACTS/makensis.log"
  t_summary
  exit 1
fi

# A program planted at C:\Program.exe: it leaves C:\planted-ran.txt when
# anything starts it, as an unquoted command line with "Program Files" in it
# would.
PLANTED=$GW_ARTIFACTS/planted-program.exe
printf '%s\n' '#include <stdio.h>' \
  'int main(void) { FILE* f = fopen("C:\\planted-ran.txt", "w"); if (f) fclose(f); return 0; }' \
  >"$GW_ARTIFACTS/planted-program.c"
i686-w64-mingw32-gcc -O2 -o "$PLANTED" "$GW_ARTIFACTS/planted-program.c" ||
  { echo "cannot build the planted program"; exit 2; }

# The record the installer keeps, without its CR LF.
record() { tr -d '\r' <"$1" 2>/dev/null; }

# Host path of the program files folder of a 32-bit installer.
program_files() {
  if [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
    echo "$WINEPREFIX/drive_c/Program Files (x86)"
  else
    echo "$WINEPREFIX/drive_c/Program Files"
  fi
}

# wait_gone <seconds> <path>: the NSIS uninstaller copies itself away and
# returns at once; what it removes goes a moment later.
wait_gone() {
  local i
  for ((i = 0; i < $1 * 5; i++)); do
    [ -e "$2" ] || return 0
    sleep 0.2
  done
  return 1
}

run_prefix() {
  local bits=$1 game game_win gwdir gwdir_win maps name file
  gw_prefix "$bits" || { t_fail "$bits-bit: fresh prefix with the test root trusted"; return; }
  # The installer's own choices: the game in "<program files>\Quillbarrow"
  # (a path with a blank), the un-installer in "<common files>\Glintwatch".
  game=$(program_files)/Quillbarrow
  gwdir=$(program_files)/Common\ Files/Glintwatch
  game_win=$(winepath -w "$game" 2>/dev/null | tr -d '\r')
  gwdir_win=$(winepath -w "$gwdir" 2>/dev/null | tr -d '\r')
  maps=$WINEPREFIX/gw-maps.txt

  # A failure is reported with its meaning and stops the game's installer.
  mkdir -p "$game/gw/gwclgame.cfg"
  wine_run 300 "$INSTALLER" /S
  if [ "$WINE_RC" != 0 ]; then t_ok "$bits-bit: the installer fails ($WINE_RC) when gwsvc.exe fails"; else t_fail "$bits-bit: the installer fails when gwsvc.exe fails"; fi
  t_eq "exit code 6: System error: no administrator rights, or the game's gwclgame.cfg cannot be written." \
    "$(record "$game/glintwatch-setup.txt")" "$bits-bit: exit code 6 recorded with its meaning"
  rm -rf "$game"

  wine_watch_maps "$maps"
  wine_run 300 "$INSTALLER" /S
  wine_watch_stop
  t_eq 0 "$WINE_RC" "$bits-bit: the silent game install exits with 0"
  [ "$WINE_RC" != 124 ] || { wine_cleanup; return; }
  t_eq "exit code 0: Glintwatch services installed." "$(record "$game/glintwatch-setup.txt")" \
    "$bits-bit: exit code 0 recorded with its meaning"
  t_eq 0 "$(wine_maps "$maps")" "$bits-bit: the silent install put no window on the screen"
  t_eq RUNNING "$(gw_service_state GlntWchA)" "$bits-bit: GlntWchA is running"
  for file in gwcl.dll gwag.dll gwns_c.dat htm/wc002297.htm htm/wa001375.htm dll/wc002297.dll dll/wa001375.dll; do
    if [ -s "$game/gw/$file" ]; then t_ok "$bits-bit: client file gw/$file"; else t_fail "$bits-bit: client file gw/$file"; fi
  done
  t_eq "cl_glintwatch 1" "$(record "$game/gw/gwclgame.cfg")" "$bits-bit: gwclgame.cfg enables the client"
  if cmp -s "$GW_EXE" "$gwdir/gwsvc.exe"; then t_ok "$bits-bit: the un-installer in its own folder"; else t_fail "$bits-bit: the un-installer in its own folder ($gwdir)"; fi
  while IFS='|' read -r name text; do
    t_eq "$text" "$(gw_reg_value "$GW_UNINSTALL_KEY" "$name")" "$bits-bit: entry $name"
  done <<EOF
UninstallString|REG_EXPAND_SZ "$GW_WIN_UNINSTALL_DIR\\gwsvc.exe" -u
QuietUninstallString|REG_SZ "$GW_WIN_UNINSTALL_DIR\\gwsvc.exe" -u --no-display
InstallLocation|REG_SZ $GW_WIN_UNINSTALL_DIR
EOF

  # The game's own silent uninstall, as a deployment tool would run it, with
  # a program planted where an unquoted "C:\Program Files\..." would start.
  cp "$PLANTED" "$WINEPREFIX/drive_c/Program.exe"
  local quiet
  quiet=$(gw_reg_value "$GAME_KEY" QuietUninstallString)
  t_eq "REG_SZ \"$game_win\\uninstall.exe\" /S" "$quiet" "$bits-bit: the game's QuietUninstallString"
  wine_watch_maps "$maps"
  wine_run 120 "$game/uninstall.exe" /S
  wait_gone 120 "$game"
  wait_gone 30 "$gwdir"
  wine_watch_stop
  t_eq 0 "$(wine_maps "$maps")" "$bits-bit: the silent uninstall put no window on the screen"
  if [ -e "$WINEPREFIX/drive_c/planted-ran.txt" ]; then
    t_fail "$bits-bit: the uninstall started the planted C:\\Program.exe"
  else
    t_ok "$bits-bit: the planted C:\\Program.exe never ran"
  fi
  for name in GlntWchA GlntWchB GlntWchK; do
    t_eq MISSING "$(gw_service_state "$name")" "$bits-bit uninstall: no $name service"
  done
  wine_reg_query "$GW_UNINSTALL_KEY" >/dev/null
  t_eq 1 "$?" "$bits-bit uninstall: no GlintwatchSvc entry"
  wine_reg_query "$GAME_KEY" >/dev/null
  t_eq 1 "$?" "$bits-bit uninstall: no entry of the game"
  wine_reg_query 'HKLM\SOFTWARE\Quorvale\GlntWchA' >/dev/null
  t_eq 1 "$?" "$bits-bit uninstall: no SOFTWARE\\Quorvale\\GlntWchA key"
  for file in "$GW_SYSDIR/GlntWchA.exe" "$GW_SYSDIR/GlntWchB.exe" "$game" "$gwdir"; do
    if [ -e "$file" ]; then t_fail "$bits-bit uninstall: ${file#"$WINEPREFIX"/} is gone"; else t_ok "$bits-bit uninstall: ${file#"$WINEPREFIX"/} is gone"; fi
  done
  wine_cleanup
}

wine_env_init
for bits in 32 64; do
  run_prefix "$bits"
done
t_summary
