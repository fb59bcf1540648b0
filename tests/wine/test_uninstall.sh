#!/usr/bin/env bash
# The unattended un-install under Wine, in a fresh 32-bit and a fresh 64-bit
# prefix: after an install, with GlntWchB started through GlntWchA and the
# GlntWchK driver loaded through GlntWchB (so all three are running), the
# registered un-installer is run as `"<folder>\gwsvc.exe" -u --no-display`:
#   exit code 0; no GlntWchA/GlntWchB/GlntWchK service, no uninstall key, no
#   service or driver file, no "SOFTWARE\Quorvale\GlntWchA"/"GlntWchB" key, no
#   service logs, no test copy in the application-data folder; the running
#   program is marked for deletion at restart; the
#   setup log word for word. Then an un-install of the removed suite:
#   "Not Found - OK" and ERROR for the registry step, still exit code 0.
# The first un-install runs the registered QuietUninstallString and must put
# no window on the screen. Then, after a new install, Wine's Add/Remove tool
# lists the entry (`uninstaller --list`) and removes the suite through it
# (`uninstaller --remove GlintwatchSvc`, Finish pressed in its wizard).
#
#   tests/wine/test_uninstall.sh <build-dir>   # the Windows build (build/win32)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=install_lib.sh
. "$here/install_lib.sh"
# shellcheck source=standin_lib.sh
. "$here/standin_lib.sh"
gw_begin "$@"
[ -n "$GW_PAYLOAD" ] || { echo "needs the stand-in suite (standin-payload) to start GlntWchB and GlntWchK"; exit 2; }

KEY_A='HKLM\SOFTWARE\Quorvale\GlntWchA'
KEY_B='HKLM\SOFTWARE\Quorvale\GlntWchB'
SESSION_KEY='HKLM\System\CurrentControlSet\Control\Session Manager'
# Finds the wizard's Finish button wherever the layout put it (see there).
WINWAIT=$GW_ARTIFACTS/winwait-uninstall.exe
i686-w64-mingw32-gcc -O2 -s -o "$WINWAIT" "$here/keyboard/winwait.c" -luser32 ||
  { echo "cannot build winwait.exe"; exit 2; }


reg_port() {
  local hex
  hex=$(gw_reg_value "$1" Port | awk '$1 == "REG_DWORD" { print $2 }')
  echo $((${hex:-0}))
}

# The whole suite running, as after a game has used it: GlntWchB started by
# GlntWchA from the application-data folder, GlntWchK loaded by GlntWchB, and
# a driver file where the suite keeps it.
start_whole_suite() {
  local what=$1 appdata win_appdata port_a port_b i
  appdata=$(wine_appdata)
  win_appdata="C:\\users\\$(id -un)\\AppData\\Roaming"
  mkdir -p "$appdata" "$GW_SYSDIR/drivers"
  cp "$GW_PAYLOAD/GlntWchB.exe" "$GW_PAYLOAD/GlntWchK.sys" "$appdata/"
  cp "$GW_PAYLOAD/GlntWchK.sys" "$GW_SYSDIR/drivers/"
  port_a=$(reg_port "$KEY_A")
  t_eq l1 "$(ask "$port_a" "l$win_appdata\\GlntWchB.exe")" "$what: GlntWchA starts GlntWchB"
  port_b=$(reg_port "$KEY_B")
  ask "$port_b" "L$win_appdata\\GlntWchK.sys" 0 >/dev/null
  for ((i = 0; i < 50; i++)); do
    [ "$(gw_service_state GlntWchK)" = RUNNING ] && break
    sleep 0.2
  done
  t_eq "RUNNING RUNNING RUNNING" \
    "$(gw_service_state GlntWchA) $(gw_service_state GlntWchB) $(gw_service_state GlntWchK)" \
    "$what: GlntWchA, GlntWchB and GlntWchK are running before the un-install"
}

expected_uninstall() {
  gw_expected_start "$1"
  gw_step "Removing Service/Driver files" OK
  gw_step "Removing registry entries" "$2"
  gw_step "Removing logs" OK
  gw_step "Removing log directory" OK
  printf 'NOTE:  A reboot may be necessary to completely remove the service files.Finished!  '
}

check_removed() {
  local what=$1 name file
  for name in GlntWchA GlntWchB GlntWchK; do
    t_eq MISSING "$(gw_service_state "$name")" "$what: no $name service"
  done
  wine_reg_query "$GW_UNINSTALL_KEY" >/dev/null
  t_eq 1 "$?" "$what: no uninstall key"
  wine_reg_query "$KEY_A" >/dev/null
  t_eq 1 "$?" "$what: no SOFTWARE\\Quorvale\\GlntWchA key"
  wine_reg_query "$KEY_B" >/dev/null
  t_eq 1 "$?" "$what: no SOFTWARE\\Quorvale\\GlntWchB key"
  for file in "$GW_SYSDIR/GlntWchA.exe" "$GW_SYSDIR/GlntWchB.exe" "$GW_SYSDIR/drivers/GlntWchK.sys" \
    "$GW_LOGDIR/GlntWchA.log" "$GW_LOGDIR/GlntWchB.log" "$(wine_appdata)/GlntWchB.exe" "$(wine_appdata)/GlntWchK.sys"; do
    if [ -e "$file" ]; then t_fail "$what: $file removed"; else t_ok "$what: ${file#"$WINEPREFIX"/} removed"; fi
  done
}

# The program that ran is named in PendingFileRenameOperations (as
# "\??\<path>", followed by an empty new name).
check_pending_delete() {
  local what=$1 program=$2 pending
  pending=$(gw_reg_export_strings "$SESSION_KEY" | awk -F '\t' '$1 == "PendingFileRenameOperations" { print $3 }')
  if grep -qiF -- "$program" <<<"$pending"; then
    t_ok "$what: $program is to be deleted at restart"
  else
    t_fail "$what: $program is to be deleted at restart (pending: '$pending')"
  fi
}

run_prefix() {
  local bits=$1 uninstaller win_uninstaller log
  gw_prefix "$bits" || { t_fail "$bits-bit: fresh prefix with the test root trusted"; return; }
  gw_setup "${GW_INSTALL[@]}"
  t_eq 0 "$WINE_RC" "$bits-bit: install exits with 0"
  [ "$WINE_RC" != 124 ] || { wine_cleanup; return; }
  start_whole_suite "$bits-bit"
  for log in gwsvc.log GlntWchA.log GlntWchB.log; do
    if [ -s "$GW_LOGDIR/$log" ]; then t_ok "$bits-bit: $log exists before the un-install"; else t_fail "$bits-bit: $log exists before the un-install"; fi
  done

  # The un-installer as a deployment tool runs it: the registered
  # QuietUninstallString, with nothing put on the screen.
  uninstaller=$GW_SYSDIR/gwsvc.exe
  win_uninstaller=$(winepath -w "$uninstaller" 2>/dev/null | tr -d '\r')
  quiet=$(gw_reg_value "$GW_UNINSTALL_KEY" QuietUninstallString)
  t_eq "REG_SZ \"$GW_WIN_UNINSTALL_DIR\\gwsvc.exe\" -u --no-display" "$quiet" "$bits-bit: QuietUninstallString"
  quiet=${quiet#REG_SZ }
  if [[ $quiet =~ ^\"([^\"]+)\"\ (.*)$ ]]; then
    wine_watch_maps "$WINEPREFIX/gw-maps.txt"
    # Started by the host's wine, which is a 64-bit caller in a 64-bit prefix.
    # shellcheck disable=SC2086  # the arguments of the command line
    wine_run "$GW_RUN_TIMEOUT" "${BASH_REMATCH[1]}" ${BASH_REMATCH[2]} >/dev/null 2>&1
    wine_watch_stop
    t_eq 0 "$WINE_RC" "$bits-bit: un-install through QuietUninstallString exits with 0"
    t_eq 0 "$(wine_maps "$WINEPREFIX/gw-maps.txt")" "$bits-bit: the quiet un-install put no window on the screen"
  else
    t_fail "$bits-bit: QuietUninstallString is a quoted program and its arguments ('$quiet')"
  fi
  check_removed "$bits-bit un-install"
  check_pending_delete "$bits-bit un-install" "$win_uninstaller"
  gw_check_log "$bits-bit un-install" "$(expected_uninstall "Found - OK (stopped)" OK)"

  # Nothing left to remove: the run still goes through every step.
  gw_setup -u --no-display
  t_eq 0 "$WINE_RC" "$bits-bit: un-install of a removed suite exits with 0"
  gw_check_log "$bits-bit un-install again" "$(expected_uninstall "Not Found - OK" ERROR)"

  remove_with_wine_tool "$bits-bit"
  wine_cleanup
}

# Wine's Add/Remove tool lists the entry, and removes the suite through it:
# it runs UninstallString, whose wizard waits for Finish.
remove_with_wine_tool() {
  local what=$1 title="Glintwatch Service Setup v0.993 Quillbarrow - Step 1 of 1 - Un-installing" i wizard
  gw_setup "${GW_INSTALL[@]}"
  t_eq 0 "$WINE_RC" "$what: install before the Add/Remove tool exits with 0"
  if timeout -k 5 60 wine uninstaller --list 2>/dev/null | tr -d '\r' | grep -qxF 'GlintwatchSvc|||Glintwatch Services'; then
    t_ok "$what: uninstaller --list shows GlintwatchSvc|||Glintwatch Services"
  else
    t_fail "$what: uninstaller --list shows the entry ($(timeout -k 5 60 wine uninstaller --list 2>/dev/null | tr -d '\r' | xargs))"
  fi
  # Frames drawn by Wine, so that the X window and the Windows window have
  # the same corner.
  timeout -k 5 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  wine_run_bg uninstaller --remove GlintwatchSvc
  if wizard=$(wine_wait_window "$title" 60); then
    for ((i = 0; i < 300; i++)); do
      grep -q 'Finished!' "$GW_LOG" 2>/dev/null && break
      sleep 0.2
    done
    t_contains "$GW_LOG" "Finished!" "$what: the un-install started by the Add/Remove tool ran to its end"
    # Finish, clicked with the pointer moving onto it (a Wine button takes a
    # click on a resting pointer, or the first one on an inactive window,
    # as nothing else); clicked again until the wizard has gone.
    # Finish's middle, from its rectangle and the window's (screen
    # coordinates: x y width height each).
    local wx wy bx by bw bh finish_x=0 finish_y=0
    if read -r wx wy _ _ bx by bw bh _ < <(timeout -k 5 60 wine "$WINWAIT" "$title" "&Finish" 30000 any 2>/dev/null | tr -d '\r'); then
      finish_x=$((bx - wx + bw / 2))
      finish_y=$((by - wy + bh / 2))
    fi
    for _ in 1 2 3; do
      xdotool mousemove 0 0
      sleep 0.2
      wine_click "$wizard" "$finish_x" "$finish_y"
      for i in $(seq 30); do
        [ "$(xdotool getwindowname "$wizard" 2>/dev/null)" = "$title" ] || break 2
        sleep 0.1
      done
    done
  else
    t_fail "$what: uninstaller --remove GlintwatchSvc opens the un-install wizard"
  fi
  wine_wait 60
  t_eq 0 "$WINE_RC" "$what: uninstaller --remove GlintwatchSvc ends after Finish"
  check_removed "$what after uninstaller --remove"
  if timeout -k 5 60 wine uninstaller --list 2>/dev/null | grep -q GlintwatchSvc; then
    t_fail "$what: uninstaller --list no longer shows the entry"
  else
    t_ok "$what: uninstaller --list no longer shows the entry"
  fi
}

wine_env_init
for bits in 32 64; do
  run_prefix "$bits"
done
t_summary
