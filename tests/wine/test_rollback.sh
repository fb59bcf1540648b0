#!/usr/bin/env bash
# A re-install that fails after the earlier suite was removed, under Wine, in
# a fresh 32-bit prefix over a working install with client files:
#   gwclgame.cfg held by a reader that shares nothing: exit code 6, the log
#     ends with the configuration's line and "Glintwatch service restored",
#     and GlntWchA runs;
#   system32\GlntWchA.exe held by a reader without delete sharing: the run
#     goes on with that file ("IN USE" and why on the extraction's line),
#     exit code 0, GlntWchA runs, nothing staged or kept aside is left;
#   (as root) the game folder on a full drive (a 48 KiB tmpfs): exit code 6,
#     the suite restored and running.
#
#   tests/wine/test_rollback.sh <build-dir>   # the Windows build (build/win32)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=install_lib.sh
. "$here/install_lib.sh"
gw_begin "$@"
GAME='C:\Games\Quillbarrow'
RESTORED_NEW='Glintwatch service restored: GlntWchA runs from the new GlntWchA.exe'

log_has() {
  tr -d '\r' <"$GW_LOG" >"$WINEPREFIX/gw-log.txt"
  t_contains "$WINEPREFIX/gw-log.txt" "$1" "$2"
}

# The last line of the log.
# log_ends_with <line> <description>: <line> is the log's last before its
# closing line (the exit code and the command line).
log_ends_with() {
  local last
  last=$(tr -d '\r' <"$GW_LOG" | tail -n 2)
  t_eq "$1" "$(head -n 1 <<<"$last")" "$2"
  case $(tail -n 1 <<<"$last") in
    "Setup ended with exit code "*) ;;
    *) t_fail "$2: the closing line follows ($(tail -n 1 <<<"$last"))" ;;
  esac
}

check_running() {
  t_eq RUNNING "$(gw_service_state GlntWchA)" "$1: GlntWchA runs"
  t_eq "" "$(cd "$GW_SYSDIR" && ls GlntWchA.exe.gwnew GlntWchA.exe.gwold 2>/dev/null)" \
    "$1: nothing staged or kept aside is left"
}

wine_env_init
if ! gw_prefix 32; then
  t_fail "32-bit: fresh prefix with the test root trusted"
  t_summary
  exit
fi
games=$WINEPREFIX/drive_c/Games
mkdir -p "$games/Quillbarrow"
gw_setup "${GW_INSTALL[@]}" --install-dlls "$GAME"
t_eq 0 "$WINE_RC" "first install with client files exits with 0"
check_running "first install"

# --- gwclgame.cfg held, nothing shared ---------------------------------------
if gw_hold "$GAME\\gw\\gwclgame.cfg" none; then
  gw_setup "${GW_INSTALL[@]}" --install-dlls "$GAME"
  t_eq 6 "$WINE_RC" "configuration held: exit code 6"
  log_has 'ERROR - Failed to open "gwclgame.cfg"' "configuration held: the configuration's line"
  log_ends_with "$RESTORED_NEW" "configuration held: the log ends saying the suite was restored"
  check_running "configuration held"
  cp "$GW_LOG" "$GW_ARTIFACTS/rollback-config-held.log" 2>/dev/null
  gw_release
else
  t_fail "configuration held: a reader holds gwclgame.cfg"
fi

# --- the earlier GlntWchA.exe held without delete sharing ------------------------
if gw_hold "$GW_WIN_SYSDIR\\GlntWchA.exe" read; then
  gw_setup "${GW_INSTALL[@]}"
  t_eq 0 "$WINE_RC" "earlier GlntWchA.exe held: exit code 0"
  log_has "$(gw_step "Extracting GlntWchA service" "IN USE")" "earlier GlntWchA.exe held: the extraction says so"
  log_has '  The earlier GlntWchA.exe cannot be replaced and stays in place (error ' \
    "earlier GlntWchA.exe held: and why"
  log_has "$(gw_step "Starting Glintwatch service" OK)" "earlier GlntWchA.exe held: the service starts from it"
  check_running "earlier GlntWchA.exe held"
  cp "$GW_LOG" "$GW_ARTIFACTS/rollback-service-held.log" 2>/dev/null
  gw_release
else
  t_fail "earlier GlntWchA.exe held: a reader holds GlntWchA.exe"
fi

# --- a game folder on a full drive ---------------------------------------------
if [ "$(id -u)" = 0 ]; then
  mkdir -p "$games/Full"
  if mount -t tmpfs -o size=48k tmpfs "$games/Full"; then
    gw_setup "${GW_INSTALL[@]}" --install-dlls 'C:\Games\Full'
    t_eq 6 "$WINE_RC" "full drive: exit code 6"
    log_ends_with "$RESTORED_NEW" "full drive: the log ends saying the suite was restored"
    check_running "full drive"
    cp "$GW_LOG" "$GW_ARTIFACTS/rollback-full-drive.log" 2>/dev/null
    umount "$games/Full" || umount -l "$games/Full"
  else
    t_fail "full drive: a 48 KiB tmpfs on the game folder"
  fi
else
  echo "skip - full drive (mounting a tmpfs needs root)"
fi

wine_cleanup
t_summary
