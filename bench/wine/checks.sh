# shellcheck shell=bash
# Verdicts on a prefix after a gwsvc.exe run, for scripts/bench-wine.sh and
# scripts/soak.sh. Source after tests/wine/lib.sh and install_lib.sh, once
# gw_prefix (or an equivalent) has set WINEPREFIX, GW_SYSDIR and GW_LOG.

# The setup log without CRs; nothing when there is none.
gw_log_text() { tr -d '\r' <"$GW_LOG" 2>/dev/null; }

# The step the setup log has reached: its last non-empty line.
gw_log_position() {
  local line
  line=$(gw_log_text | grep -v '^[[:space:]]*$' | tail -n 1 | sed 's/[[:space:]]*$//')
  printf '%s' "${line:-(no log yet)}"
}

# "installed", or what an install should have left and did not.
gw_install_state() {
  local missing=() state f
  state=$(gw_service_state GlntWchA)
  [ "$state" = RUNNING ] || missing+=("GlntWchA $state")
  [ -n "$(gw_reg_value "$GW_UNINSTALL_KEY" UninstallString)" ] || missing+=("no uninstall key")
  for f in GlntWchA.exe GlntWchB.exe gwsvc.exe; do
    [ -s "$GW_SYSDIR/$f" ] || missing+=("no $f")
  done
  if [ ${#missing[@]} -eq 0 ]; then echo installed; else (IFS=,; echo "${missing[*]}"); fi
}

# "removed", or what an uninstall left behind. (The un-installer's own copy
# stays until a reboot.)
gw_removed_state() {
  local left=() name state f
  for name in GlntWchA GlntWchB GlntWchK; do
    state=$(gw_service_state "$name")
    [ "$state" = MISSING ] || left+=("$name $state")
  done
  [ -z "$(gw_reg_value "$GW_UNINSTALL_KEY" UninstallString)" ] || left+=("uninstall key")
  for f in GlntWchA.exe GlntWchB.exe; do
    [ ! -e "$GW_SYSDIR/$f" ] || left+=("$f")
  done
  if [ ${#left[@]} -eq 0 ]; then echo removed; else (IFS=,; echo "left: ${left[*]}"); fi
}

# "passed" when the setup log holds a healthy test run: "Tests finished.", no
# TIMEOUT or FAILED anywhere, nothing NOT FOUND after the driver load request
# (before it, NOT FOUND is the normal answer for a missing instance or driver).
gw_tests_verdict() {
  local body
  body=$(gw_log_text)
  if ! grep -q 'Tests finished\.' <<<"$body"; then
    echo "no 'Tests finished.' (log ends: $(gw_log_position))"
  elif grep -qE 'TIMEOUT|FAILED' <<<"$body"; then
    grep -E 'TIMEOUT|FAILED' <<<"$body" | head -n 1 | sed 's/[[:space:]]\+/ /g'
  elif sed -n '/Sending load packet/,$p' <<<"$body" | grep -q 'NOT FOUND$'; then
    printf 'NOT FOUND after the load request: %s\n' \
      "$(sed -n '/Sending load packet/,$p' <<<"$body" | grep 'NOT FOUND$' | head -n 1 | sed 's/[[:space:]]\+/ /g')"
  else
    echo passed
  fi
}

# "A=RUNNING B=MISSING K=MISSING"
gw_suite_states() {
  local name s=()
  for name in GlntWchA GlntWchB GlntWchK; do s+=("${name#GlntWch}=$(gw_service_state "$name")"); done
  echo "${s[*]}"
}
