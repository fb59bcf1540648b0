#!/usr/bin/env bash
# The setup log as support staff and deployment tools meet it, under Wine in a
# fresh 32-bit and a fresh 64-bit prefix:
#   a command line refused under --no-display (an unknown option, --help,
#                     --no-display without -i/-u): exit code 2, no window put
#                     on the screen, the parser's words, the error and the
#                     usage text in a log of the run's own (the earlier log
#                     kept as gwsvc.1.log) and on standard error, and the
#                     closing line with exit code 2 and the command line;
#   earlier runs      six runs leave gwsvc.log and gwsvc.1.log to gwsvc.4.log,
#                     each a whole log of its own run, and no temporary file;
#   planted links     a symbolic link and a hard link at gwsvc.log, and a
#                     symbolic link at gwsvc.1.log, each pointing at
#                     C:\windows\system.ini: system.ini is left as it was and
#                     the run has a log of its own.
#
#   tests/wine/test_setup_log.sh <build-dir>   # the Windows build (build/win32)
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
# shellcheck source=install_lib.sh
. "$here/install_lib.sh"

gw_build_files "${1:?usage: test_setup_log.sh <build-dir>}" || exit 2

UNINSTALL=(-u --no-display)

# The log of the run before, as the next run must keep it.
earlier_run() {
  gw_setup "${UNINSTALL[@]}"
  cp "$GW_LOG" "$WINEPREFIX/gw-earlier.log"
}

refusal() {
  local bits=$1 name=$2 expect=$3 maps=$WINEPREFIX/gw-maps.txt err=$WINEPREFIX/gw-stderr.txt body
  shift 3
  earlier_run
  wine_watch_maps "$maps"
  WINE_RC=0
  timeout -k 5 60 wine "$GW_EXE" "$@" >/dev/null 2>"$err" || WINE_RC=$?
  wine_watch_stop
  t_eq 2 "$WINE_RC" "$bits-bit $name: exit code 2"
  t_eq 0 "$(wine_maps "$maps")" "$bits-bit $name: no window put on the screen"
  if cmp -s "$WINEPREFIX/gw-earlier.log" "$GW_LOGDIR/gwsvc.1.log"; then
    t_ok "$bits-bit $name: the earlier run's log kept as gwsvc.1.log"
  else
    t_fail "$bits-bit $name: the earlier run's log kept as gwsvc.1.log"
  fi
  body=$(gw_log_body)
  if [[ $body == $'\n'*"$expect"*'Usage: gwsvc '*'--no-display'*$'\n'"$(gw_expected_end 2)" ]]; then
    t_ok "$bits-bit $name: the log has '$expect', the usage text and the closing line"
  else
    t_fail "$bits-bit $name: the log has '$expect', the usage text and the closing line; it has:"
    sed 's/^/    /' <<<"$body"
  fi
  if tr -d '\r' <"$GW_LOG" | tail -n 1 | grep -qF "; command line: $(gw_winpath "$GW_EXE") $*"; then
    t_ok "$bits-bit $name: the closing line gives the command line"
  else
    t_fail "$bits-bit $name: the closing line gives the command line ($(tr -d '\r' <"$GW_LOG" | tail -n 1))"
  fi
  if tr -d '\r' <"$err" | grep -qF -- "$expect" && grep -q 'Usage: gwsvc ' "$err"; then
    t_ok "$bits-bit $name: the same text on standard error"
  else
    t_fail "$bits-bit $name: the same text on standard error:"
    grep -v ':fixme:' "$err" | head -5 | sed 's/^/    /'
  fi
}

kept_logs() {
  local bits=$1 run n listed
  rm -f "$GW_LOGDIR"/gwsvc*.log
  for run in 1 2 3 4 5 6; do
    gw_setup "${UNINSTALL[@]}"
    printf 'run %s\r\n' "$run" >>"$GW_LOG"  # marks whose log it is
  done
  t_eq "run 6" "$(tr -d '\r' <"$GW_LOG" | tail -n 1)" "$bits-bit: gwsvc.log is the last run's"
  for n in 1 2 3 4; do
    t_eq "run $((6 - n))" "$(tr -d '\r' <"$GW_LOGDIR/gwsvc.$n.log" | tail -n 1)" \
      "$bits-bit: gwsvc.$n.log is the log of the run $n before"
    t_eq 1 "$(grep -c '^Starting Glintwatch Service Installer' "$GW_LOGDIR/gwsvc.$n.log")" \
      "$bits-bit: gwsvc.$n.log is one whole run's log"
  done
  listed=$(cd "$GW_LOGDIR" && ls | grep -v '^GlntWch' | tr '\n' ' ')
  t_eq "gwsvc.1.log gwsvc.2.log gwsvc.3.log gwsvc.4.log gwsvc.log " "$listed" \
    "$bits-bit: five logs kept, nothing else left beside them"
}

planted() {
  local bits=$1 name=$2 at=$3 kind=$4 ini=$WINEPREFIX/drive_c/windows/system.ini
  cp "$ini" "$WINEPREFIX/gw-system.ini"
  rm -f "$GW_LOGDIR/$at"
  if [ "$kind" = symbolic ]; then ln -s "$ini" "$GW_LOGDIR/$at"; else ln "$ini" "$GW_LOGDIR/$at"; fi
  gw_setup "${UNINSTALL[@]}"
  t_eq 0 "$WINE_RC" "$bits-bit $name: the uninstall exits with 0"
  if cmp -s "$WINEPREFIX/gw-system.ini" "$ini" && [ -f "$ini" ] && [ ! -L "$ini" ]; then
    t_ok "$bits-bit $name: system.ini left as it was"
  else
    t_fail "$bits-bit $name: system.ini left as it was"
  fi
  if [ -f "$GW_LOG" ] && [ ! -L "$GW_LOG" ] && [ "$(stat -c %h "$GW_LOG")" = 1 ] &&
    grep -q '^Starting Glintwatch Service Installer' "$GW_LOG" && ! grep -q 'Glintwatch' "$ini"; then
    t_ok "$bits-bit $name: the run has a log of its own"
  else
    t_fail "$bits-bit $name: the run has a log of its own"
  fi
}

run_prefix() {
  local bits=$1
  gw_prefix "$bits" || { t_fail "$bits-bit: fresh prefix with the test root trusted"; return; }
  refusal "$bits" "unknown option" "Unknown long option 'bogus'" -i --no-display --bogus
  refusal "$bits" "help" "" --help --no-display
  refusal "$bits" "--no-display alone" \
    "  **ERROR:  You must specify install or un-install when using the no-display command-line switch." --no-display
  kept_logs "$bits"
  planted "$bits" "symbolic link at gwsvc.log" gwsvc.log symbolic
  planted "$bits" "hard link at gwsvc.log" gwsvc.log hard
  planted "$bits" "symbolic link at gwsvc.1.log" gwsvc.1.log symbolic
  wine_cleanup
}

for bits in ${GW_LOG_BITS:-32 64}; do run_prefix "$bits"; done
t_summary
