#!/usr/bin/env bash
# Two setups at once under Wine, in a fresh 32-bit and a fresh 64-bit prefix:
#   two unattended installs started together: both exit with 0; the one that
#     came second waited for the first (its log says so) and then found and
#     replaced the first one's suite; the setup log is the second one's whole
#     log, word for word;
#   an install and an uninstall started together: both exit with 0 and the
#     machine ends consistent: either the suite runs and has its uninstall
#     entry, or neither is there;
#   an install killed while it holds the lock: the next install does not
#     wait (the abandoned lock counts as taken) and exits with 0.
#
#   tests/wine/test_two_setups.sh <build-dir>   # the Windows build (build/win32)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=install_lib.sh
. "$here/install_lib.sh"
gw_begin "$@"
WAITED='^  Waited [0-9]+ seconds? for another Glintwatch setup to finish$'

# The log's body as gw_log_body gives it, with a waiting line (fourth line:
# after the line the run's first text ends) taken out.
body_without_wait() {
  tr -d '\r' <"$GW_LOG" | sed -E "4{/$WAITED/d}" | tail -n +3 | sed '1s/^  Glintwatch DLL Install Files Included//' |
    gw_end_normalised
}

# together <args of the first> -- <args of the second>: starts both at once,
# waits for both; RC1 and RC2 are their exit codes.
together() {
  local first=() pid1 pid2
  while [ "$1" != -- ]; do first+=("$1"); shift; done
  shift
  wine_run_bg "$GW_EXE" "${first[@]}"
  pid1=$WINE_PID
  wine_run_bg "$GW_EXE" "$@"
  pid2=$WINE_PID
  WINE_PID=$pid1 && wine_wait "$GW_RUN_TIMEOUT" && RC1=$WINE_RC
  WINE_PID=$pid2 && wine_wait "$GW_RUN_TIMEOUT" && RC2=$WINE_RC
}

run_prefix() {
  local bits=$1 service entry starts
  gw_prefix "$bits" || { t_fail "$bits-bit: fresh prefix with the test root trusted"; return; }

  together "${GW_INSTALL[@]}" -- "${GW_INSTALL[@]}"
  t_eq 0/0 "$RC1/$RC2" "$bits-bit two installs: both exit with 0"
  starts=$(grep -c '^Starting Glintwatch Service Installer' "$GW_LOG")
  t_eq 1 "$starts" "$bits-bit two installs: the log is one run's"
  if tr -d '\r' <"$GW_LOG" | sed -n 4p | grep -Eq "$WAITED"; then
    t_ok "$bits-bit two installs: the second says it waited, after its start lines"
  else
    t_fail "$bits-bit two installs: the second says it waited (fourth line: $(tr -d '\r' <"$GW_LOG" | sed -n 4p))"
  fi
  t_eq "  Glintwatch DLL Install Files Included" "$(tr -d '\r' <"$GW_LOG" | sed -n 3p | cut -c1-39)" \
    "$bits-bit two installs: the third start line stays the third line"
  local actual expected
  actual=$(body_without_wait; echo x)
  expected=$(gw_with_end "$(gw_expected_install "Found - OK")" 0; echo x)
  if [ "$actual" = "$expected" ]; then
    t_ok "$bits-bit two installs: the second one's whole log, word for word"
  else
    t_fail "$bits-bit two installs: log differs (- expected, + actual)"
    diff -u <(printf '%s' "${expected%x}") <(printf '%s' "${actual%x}") | tail -n +3 | sed 's/^/    /'
  fi
  t_eq RUNNING "$(gw_service_state GlntWchA)" "$bits-bit two installs: GlntWchA running"

  together "${GW_INSTALL[@]}" -- -u --no-display
  t_eq 0/0 "$RC1/$RC2" "$bits-bit install and uninstall: both exit with 0"
  service=$(gw_service_state GlntWchA)
  entry=$(gw_reg_value "$GW_UNINSTALL_KEY" UninstallString)
  if { [ "$service" = RUNNING ] && [ -n "$entry" ]; } || { [ "$service" = MISSING ] && [ -z "$entry" ]; }; then
    t_ok "$bits-bit install and uninstall: consistent end (GlntWchA $service, entry ${entry:-missing})"
  else
    t_fail "$bits-bit install and uninstall: inconsistent end (GlntWchA $service, entry '${entry}')"
  fi
  t_eq 1 "$(grep -c '^Starting Glintwatch Service Installer' "$GW_LOG")" \
    "$bits-bit install and uninstall: the log is one run's"

  # Killed while it holds the lock: its log has been restarted by then.
  rm -f "$GW_LOG"
  wine_run_bg "$GW_EXE" "${GW_INSTALL[@]}"
  local deadline=$((SECONDS + 60))
  while [ ! -s "$GW_LOG" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  kill -KILL "$WINE_PID" 2>/dev/null
  wine_wait 30
  local started=$SECONDS
  gw_setup "${GW_INSTALL[@]}"
  t_eq 0 "$WINE_RC" "$bits-bit after a killed install: the next install exits with 0"
  if tr -d '\r' <"$GW_LOG" | grep -Eq "$WAITED"; then
    t_fail "$bits-bit after a killed install: the next install did not wait ($((SECONDS - started)) s)"
  else
    t_ok "$bits-bit after a killed install: the next install did not wait"
  fi
  t_eq RUNNING "$(gw_service_state GlntWchA)" "$bits-bit after a killed install: GlntWchA running"

  wine_cleanup
}

wine_env_init
for bits in ${GW_WINE_BITS:-32 64}; do
  run_prefix "$bits"
done
t_summary
