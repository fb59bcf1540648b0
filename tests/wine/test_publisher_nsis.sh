#!/usr/bin/env bash
# A game's own installer, made with NSIS from examples/nsis/game-installer.nsi
# by README's makensis command exactly as README prints it (gwsvc.exe
# embedded), run silently under Wine in a fresh 32-bit and a fresh 64-bit
# prefix:
#   a game folder whose gw is a file   the installer stops with a failure,
#                     records exit code 6 with its meaning and the setup
#                     log's place in the temporary folder, and leaves nothing
#                     of the install behind (no game file, no record in the
#                     game folder, no gwsvc.exe copy, no entry); the setup log
#                     ends with exit code 6 and the command line;
#   install (/S)      the installer exits with 0 and records "exit code 0";
#                     GlntWchA running; the client files and gwclgame.cfg in
#                     the game folder; the un-installer copied into its own
#                     folder, though the entry names the copy in the system
#                     directory (under Wine every folder but that one is
#                     owned by the user); nothing put on the screen;
#   uninstall         the game's QuietUninstallString (/S _?=<game folder>)
#                     returns once the removal is done; it removes the suite
#                     through the suite's registered QuietUninstallString (a
#                     C:\Program.exe planted beside "Program Files" never
#                     runs): no service, no entry, no service file, no client
#                     file, no un-installer folder; only uninstall.exe itself
#                     is left, marked for deletion at restart; nothing put on
#                     the screen.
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

SESSION_KEY='HKLM\System\CurrentControlSet\Control\Session Manager'
GAME_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QuillbarrowGame'

# The installer, built once for both prefixes by README's command exactly as
# it prints it, run from a copy of the repository's root whose build/win32
# holds the gwsvc.exe under test; it lands where the command's OUTFILE says.
command=$(awk '/^## For publishers/ { on = 1 } on && /^makensis / { print; exit }' "$root/README.md")
outfile=$(sed -nE 's/.* -DOUTFILE=([^ ]+) .*/\1/p' <<<"$command")
mirror=$GW_ARTIFACTS/readme-root
rm -rf "$mirror" && mkdir -p "$mirror/build/win32" && cp "$GW_EXE" "$mirror/build/win32/gwsvc.exe" &&
  cp -r "$root/examples" "$mirror/examples"
if [ -n "$command" ] && [ -n "$outfile" ] &&
  (cd "$mirror" && eval "$command") >"$GW_ARTIFACTS/makensis.log" 2>&1 && [ -s "$mirror/$outfile" ]; then
  t_ok "README's command builds the example installer into $outfile: $command"
else
  t_fail "README's command builds the example installer into '$outfile': '$command':"
  sed 's/^/    /' "$GW_ARTIFACTS/makensis.log"
  t_summary
  exit 1
fi
INSTALLER=$mirror/$outfile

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

  # A failure is reported with its meaning, stops the game's installer and
  # leaves nothing of the install behind: a game folder whose gw is a file.
  mkdir -p "$game" && echo "not a folder" >"$game/gw"
  wine_run 300 "$INSTALLER" /S
  if [ "$WINE_RC" != 0 ]; then t_ok "$bits-bit: the installer fails ($WINE_RC) when gwsvc.exe fails"; else t_fail "$bits-bit: the installer fails when gwsvc.exe fails"; fi
  failure=$(find "$WINEPREFIX/drive_c/users" -name quillbarrow-glintwatch-setup.txt 2>/dev/null | head -n 1)
  t_eq "exit code 6: System error: no administrator rights, or the game's gwclgame.cfg cannot be written.
setup log: C:\windows\system32\LogFiles\Glintwatch\gwsvc.log" \
    "$(record "$failure")" "$bits-bit: exit code 6 recorded with its meaning and the setup log, in the temporary folder"
  t_eq "gw" "$(ls "$game" 2>/dev/null | tr '\n' ' ' | sed 's/ $//')" \
    "$bits-bit failed install: only the game folder's own gw is left in it"
  for file in "$gwdir" "$game/glintwatch-setup.txt" "$game/Quillbarrow.txt"; do
    if [ -e "$file" ]; then t_fail "$bits-bit failed install: ${file#"$WINEPREFIX"/} left"; else t_ok "$bits-bit failed install: no ${file#"$WINEPREFIX"/}"; fi
  done
  wine_reg_query "$GAME_KEY" >/dev/null
  t_eq 1 "$?" "$bits-bit failed install: no entry of the game"
  if tr -d '\r' <"$GW_LOG" | tail -n 1 | grep -q "^Setup ended with exit code 6 (.*); command line: "; then
    t_ok "$bits-bit failed install: the setup log ends with exit code 6 and the command line"
  else
    t_fail "$bits-bit failed install: the setup log ends with exit code 6 ($(tr -d '\r' <"$GW_LOG" | tail -n 2))"
  fi
  cp "$GW_LOG" "$GW_ARTIFACTS/publisher-failed-install-$bits.log" 2>/dev/null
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
  local quiet started pending
  quiet=$(gw_reg_value "$GAME_KEY" QuietUninstallString)
  t_eq "REG_SZ \"$game_win\\uninstall.exe\" /S _?=$game_win" "$quiet" "$bits-bit: the game's QuietUninstallString"
  # Run as written there (its arguments as they stand: NSIS reads what
  # follows "_?=" up to the end of the command line, blanks and all); it
  # returns once the removal is done, so nothing below waits for it.
  wine_watch_maps "$maps"
  started=$SECONDS
  [[ $quiet =~ ^REG_SZ\ \"([^\"]+)\"\ (.*)$ ]] || t_fail "$bits-bit: the game's QuietUninstallString is a quoted program and its arguments"
  # shellcheck disable=SC2086  # the arguments as the command line holds them
  wine_run 120 "${BASH_REMATCH[1]}" ${BASH_REMATCH[2]}
  t_eq 0 "$WINE_RC" "$bits-bit: the quiet uninstall exits with 0 (after $((SECONDS - started)) s)"
  wine_watch_stop
  # Run in place, the uninstaller is left to its caller, or to the restart.
  t_eq "uninstall.exe" "$(ls "$game" 2>/dev/null | tr '\n' ' ' | sed 's/ $//')" \
    "$bits-bit uninstall: only uninstall.exe is left in the game folder"
  # Read whole first: grep -q would leave the reader writing into a closed pipe.
  pending=$(gw_reg_export_strings "$SESSION_KEY")
  if grep -qiF "$game_win\\uninstall.exe" <<<"$pending"; then
    t_ok "$bits-bit uninstall: uninstall.exe is to be deleted at restart"
  else
    t_fail "$bits-bit uninstall: uninstall.exe is to be deleted at restart"
  fi
  rm -f "$game/uninstall.exe" && rmdir "$game"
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
