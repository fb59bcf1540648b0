#!/usr/bin/env bash
# What a re-install that cannot finish, or a command line that cannot be read
# exactly, must not do, under Wine, over a working install in a fresh 32-bit
# and a fresh 64-bit prefix (both with the ANSI code page 1252):
#   --install-dlls naming a missing folder, a file, an empty string, a share
#     that does not answer, a folder whose "gw" is a file: the same client
#     file lines and exit code 6 before anything is stopped: GlntWchA still
#     running from its own file, the uninstall entry as it was, no
#     un-installer copy in the named place;
#   --uninstaller-path naming a missing folder: the install finishes and the
#     entry names the copy in the system directory, with a WARNING line;
#   a new GlntWchA that fails its signature check (the test root no longer
#     trusted; 32-bit prefix): exit code 7, the old suite still running;
#   --install-dlls "C:\Spiele\Größe": the client files land in that folder,
#     nothing in C:\Spiele\Gr__e (what the toolkit's ASCII conversion read);
#   --install-dlls "C:\游戏" (not in code page 1252) with --no-display: no
#     box, exit code 2, nothing written, the reason in a log of its own (the
#     earlier run's log kept as gwsvc.1.log);
#   a 1.5 GB (sparse) gwclgame.cfg: the run ends by itself, with 0 or with
#     the last resort's exit code 8 and its log line, never waiting on a box.
#
#   tests/wine/test_refusals.sh <build-dir>   # the Windows build (build/win32)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=install_lib.sh
. "$here/install_lib.sh"
gw_begin "$@"
# Non-ASCII arguments reach the program as the Unix locale spells them.
export LC_ALL=C.UTF-8

check_config() {
  if printf 'cl_glintwatch 1\r\n' | cmp -s - "$2/gwclgame.cfg"; then
    t_ok "$1: gwclgame.cfg written"
  else
    t_fail "$1: gwclgame.cfg written"
  fi
}

# log_has <text> <what>: the setup log (without CRs) holds the text.
log_has() {
  tr -d '\r' <"$GW_LOG" >"$WINEPREFIX/gw-log.txt"
  t_contains "$WINEPREFIX/gw-log.txt" "$1" "$2"
}

# The suite as the first install left it: running, its entry in place.
check_kept() {
  local what=$1
  t_eq RUNNING "$(gw_service_state GlntWchA)" "$what: GlntWchA still running"
  t_eq "$ENTRY" "$(gw_reg_value "$GW_UNINSTALL_KEY" UninstallString)" "$what: uninstall entry as it was"
  if [ -n "$GW_PAYLOAD" ] && cmp -s "$GW_PAYLOAD/GlntWchA.exe" "$GW_SYSDIR/GlntWchA.exe"; then
    t_ok "$what: GlntWchA.exe in place"
  elif [ -z "$GW_PAYLOAD" ] && [ -s "$GW_SYSDIR/GlntWchA.exe" ]; then
    t_ok "$what: GlntWchA.exe in place"
  else
    t_fail "$what: GlntWchA.exe in place"
  fi
  t_eq "" "$(cd "$GW_SYSDIR" && ls ./*.gwnew 2>/dev/null)" "$what: no staged service left"
}

# refused <what> <game folder as given> [host folder that must stay without a copy]
refused() {
  local what=$1 folder=$2 host=${3:-}
  gw_setup "${GW_INSTALL[@]}" --install-dlls "$folder"
  t_eq 6 "$WINE_RC" "$what: exit code 6"
  # Every folder that cannot take the client files reads the same.
  log_has "ERROR - Install drectory doesn't exist" "$what: the client files' line"
  log_has 'ERROR - Failed to create "gwclgame.cfg"' "$what: the log says why"
  if tr -d '\r' <"$GW_LOG" | grep -q "Searching for GlntWchA"; then
    t_fail "$what: stopped before the search for the old suite"
  else
    t_ok "$what: stopped before the search for the old suite"
  fi
  check_kept "$what"
  if [ -n "$host" ]; then
    [ ! -e "$host/gwsvc.exe" ] && t_ok "$what: no un-installer copy there" || t_fail "$what: no un-installer copy there"
  fi
}

run_prefix() {
  local bits=$1 games log_before
  gw_prefix "$bits" || { t_fail "$bits-bit: fresh prefix with the test root trusted"; return; }
  # The entry of a plain install names the copy where every program finds it.
  ENTRY="REG_EXPAND_SZ \"$GW_WIN_UNINSTALL_DIR\\gwsvc.exe\" -u"
  games=$WINEPREFIX/drive_c/Games
  mkdir -p "$games/Broken" "$WINEPREFIX/drive_c/Spiele/Größe" "$WINEPREFIX/drive_c/Spiele/Gr__e"
  printf 'a file\n' >"$games/notes.txt"
  printf 'not a folder\n' >"$games/Broken/gw"

  gw_setup "${GW_INSTALL[@]}"
  t_eq 0 "$WINE_RC" "$bits-bit: first install exits with 0"
  [ "$WINE_RC" = 0 ] || { wine_cleanup; return; }
  check_kept "$bits-bit first install"

  refused "$bits-bit missing game folder" 'C:\Games\Typo' "$games/Typo"
  refused "$bits-bit game folder is a file" 'C:\Games\notes.txt'
  refused "$bits-bit empty game folder" ''
  refused "$bits-bit share that does not answer" '\\nohost\games\Quillbarrow'
  refused "$bits-bit gw is a file" 'C:\Games\Broken' "$games/Broken"

  # The un-installer falls back to the system directory.
  gw_setup "${GW_INSTALL[@]}" --uninstaller-path 'C:\Typo'
  t_eq 0 "$WINE_RC" "$bits-bit missing un-installer folder: exit code 0"
  t_eq "$ENTRY" "$(gw_reg_value "$GW_UNINSTALL_KEY" UninstallString)" \
    "$bits-bit missing un-installer folder: the entry names the system directory's copy"
  log_has \
    "WARNING - The un-installer could not be copied to \"C:\\Typo\\gwsvc.exe\"; it is registered at \"$GW_WIN_UNINSTALL_DIR\\gwsvc.exe\" instead" \
    "$bits-bit missing un-installer folder: the log says so"

  # A code page 1252 name is read exactly.
  gw_setup "${GW_INSTALL[@]}" --install-dlls 'C:\Spiele\Größe'
  t_eq 0 "$WINE_RC" "$bits-bit Größe: exit code 0"
  check_config "$bits-bit Größe" "$WINEPREFIX/drive_c/Spiele/Größe/gw"
  [ -f "$WINEPREFIX/drive_c/Spiele/Größe/gwsvc.exe" ] && t_ok "$bits-bit Größe: un-installer copy there" ||
    t_fail "$bits-bit Größe: un-installer copy there"
  t_eq "" "$(ls -A "$WINEPREFIX/drive_c/Spiele/Gr__e")" "$bits-bit Größe: nothing written to Gr__e"
  # The entry names the copy in the system directory (under Wine every other
  # folder is owned by the user); the log names the copy in Größe (in the
  # code page).
  t_eq "$ENTRY" "$(gw_reg_value "$GW_UNINSTALL_KEY" UninstallString)" \
    "$bits-bit Größe: the entry names the system directory's copy"
  if tr -d '\r' <"$GW_LOG" | LC_ALL=C grep -qE '^WARNING - "C:\\Spiele\\Gr.{1,2}e\\gwsvc\.exe" is not registered'; then
    t_ok "$bits-bit Größe: the log names the copy in Größe"
  else
    t_fail "$bits-bit Größe: the log names the copy in Größe"
  fi

  # A name the code page cannot hold is a faulty command line; with
  # --no-display it shows no box: the reason goes to a log of its own, the
  # earlier run's log is kept.
  cp "$GW_LOG" "$WINEPREFIX/gw-log-before.txt"
  mkdir -p "$WINEPREFIX/drive_c/游戏"
  wine_watch_maps "$WINEPREFIX/gw-maps.txt"
  gw_setup "${GW_INSTALL[@]}" --install-dlls 'C:\游戏'
  wine_watch_stop
  t_eq 2 "$WINE_RC" "$bits-bit CJK folder: exit code 2"
  t_eq 0 "$(wine_maps "$WINEPREFIX/gw-maps.txt")" "$bits-bit CJK folder: no box"
  t_eq "" "$(ls -A "$WINEPREFIX/drive_c/游戏")" "$bits-bit CJK folder: nothing written there"
  if cmp -s "$WINEPREFIX/gw-log-before.txt" "$GW_LOGDIR/gwsvc.1.log"; then
    t_ok "$bits-bit CJK folder: the earlier run's log kept as gwsvc.1.log"
  else
    t_fail "$bits-bit CJK folder: the earlier run's log kept as gwsvc.1.log"
  fi
  if gw_log_body | grep -qxF '  **ERROR: Error in command-line option specified.' &&
    gw_log_body | tail -n 1 | grep -qxF "$(gw_expected_end 2 | tr -d '\n')"; then
    t_ok "$bits-bit CJK folder: the log says why and ends with exit code 2"
  else
    t_fail "$bits-bit CJK folder: the log says why and ends with exit code 2 ($(gw_log_body | tail -n 3 | tr '\n' '|'))"
  fi
  check_kept "$bits-bit CJK folder"

  # A huge gwclgame.cfg (sparse): whatever the reading makes of it, the run
  # never waits on a box: read in bounded pieces (0), or the last resort (8).
  mkdir -p "$games/Huge/gw"
  truncate -s 1500M "$games/Huge/gw/gwclgame.cfg"
  gw_setup "${GW_INSTALL[@]}" --install-dlls 'C:\Games\Huge'
  case $WINE_RC in
    0) t_ok "$bits-bit huge gwclgame.cfg: exit code 0" ;;
    8) t_ok "$bits-bit huge gwclgame.cfg: exit code 8"
       log_has "ERROR - Setup ended on an unexpected failure (std::bad_alloc); exit code 8." \
         "$bits-bit huge gwclgame.cfg: the log names the failure" ;;
    *) t_fail "$bits-bit huge gwclgame.cfg: exit code 0 or 8, no wait (got $WINE_RC)" ;;
  esac
  rm -rf "$games/Huge"
  gw_setup "${GW_INSTALL[@]}"
  t_eq 0 "$WINE_RC" "$bits-bit: plain install afterwards exits with 0"
  ENTRY="REG_EXPAND_SZ \"$GW_WIN_UNINSTALL_DIR\\gwsvc.exe\" -u"

  # The test root no longer trusted: the new GlntWchA fails its check.
  if [ "$bits" = 32 ]; then
    local thumb
    thumb=$(openssl x509 -inform der -in "$GW_SIGNING/root.der" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
    timeout -k 5 30 wine reg delete "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$thumb" /f \
      >/dev/null 2>&1
    gw_setup "${GW_INSTALL[@]}"
    t_eq 7 "$WINE_RC" "$bits-bit bad signature: exit code 7"
    log_has "$(gw_step "Verifying service authenticity" ERROR)" "$bits-bit bad signature: the log says why"
    check_kept "$bits-bit bad signature"
  fi

  wine_cleanup
}

wine_env_init
for bits in ${GW_WINE_BITS:-32 64}; do
  run_prefix "$bits"
done
t_summary
