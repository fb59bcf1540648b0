#!/usr/bin/env bash
# The service test sequence under Wine, after a real install:
#   unattended     `gwsvc.exe -i --no-display --i-accept-the-gw-eula` installs
#                  and then tests, in a fresh 32-bit and a fresh 64-bit prefix:
#                  exit code 0 and the whole setup log line by line (GlntWchA's
#                  version, GlntWchB started through GlntWchA, its new
#                  instance and version; the driver loaded, stopped and
#                  deleted in the 32-bit prefix, no driver load in the 64-bit
#                  one), ending with "  Tests finished.";
#   interactive    (32-bit) gwsvc.exe without arguments, "&Test Services" on
#                  the choice page: the test dialog runs, the verdict box
#                  says all went well, "Copy" puts the transcript on the
#                  clipboard, and the finished dialog is kept as a screenshot
#                  (<build-dir>/artifacts/test-dialog.png);
#   killed run     (32-bit) an install with tests killed right after GlntWchB
#                  started leaves GlntWchB running from the test copy; the next
#                  test from the choice page finds that copy already holding
#                  the bytes it would write, stops that GlntWchB and passes;
#   copy in use    (32-bit) a test copy with other bytes, held by a reader
#                  without delete sharing: the next run from the choice page
#                  fails at the extraction and its log names the file in use
#                  and the system's error.
#
#   tests/wine/test_service_tests.sh <build-dir>   # the Windows build (build/win32)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=install_lib.sh
. "$here/install_lib.sh"
gw_begin "$@"
[ -n "$GW_PAYLOAD" ] || { echo "needs the stand-in suite (its services' replies are part of the transcript)"; exit 2; }
# The tests wait about half a minute by design (pauses, driver polls).
GW_RUN_TIMEOUT=${GW_RUN_TIMEOUT:-300}
WIZARD_TITLE="Glintwatch Service Setup v0.993 Quillbarrow - Step 1 of 3"
DIALOG_TITLE="Glintwatch Services Test"

# --- the transcript ------------------------------------------------------------
# Templates: literal lines, where {N} stands for a number and {ANY} for any
# text on that line (dates, ports, response times, the user's name).

# expected_tests <bits> <instance before the run> [opening line prefix]
# Every run leaves no GlntWchB entry behind, so the next one finds none
# ("NOT RUNNING") while the instance that GlntWchB published stays.
expected_tests() {
  local bits=$1 before=$2 lead=${3:-} b_state=NOT\ RUNNING instance_line=NOT\ FOUND
  if [ "$before" != 0 ]; then
    instance_line=OK
  fi
  cat <<EOF
${lead}Starting Glintwatch Service Tests (v0.993) ({ANY})
  Glintwatch DLL Install Files IncludedChecking OS
  {ANY} $bits-bit
$(gw_step "Checking GlntWchA service status" RUNNING)
$(gw_step "Checking GlntWchA Version" "OK (1031)")
Extracting "GlntWchB.exe" to:
   "C:\\users\\{ANY}\\AppData\\Roaming\\GlntWchB.exe"
$(gw_step "" OK)
$(gw_step "Checking firewall settings" OFF)
$(gw_step "Checking if GlntWchB is running" "$b_state")
$(gw_step "Getting port for GlntWchA" "OK ({N})")
$(gw_step "Opening socket for packet send" OK)
$(gw_step "Sending version packet to GlntWchA" SENT)
$(gw_step "Receiving version from GlntWchA" OK)
Received 24 bytes from 127.0.0.1:{N}
  Response = {N} (ms) Version = GlntWchA 1031 (stand-in)
$(gw_step "Getting GlntWchB install instance" "$instance_line")
$(gw_step "Sending start packet to GlntWchA" SENT)
$(gw_step "Waiting for packet from GlntWchA" OK)
Received 2 bytes from 127.0.0.1:{N}
  Response = {N} (ms) GlntWchB started.
  Load SUCCESSFUL.
Watching for GlntWchB instance change ($before) CHANGED ($((before + 1)))
$(gw_step "Getting port for GlntWchB" "OK ({N})")
$(gw_step "Sending version packet to GlntWchB" SENT)
$(gw_step "Receiving version from GlntWchB" OK)
Received 24 bytes from 127.0.0.1:{N}
  Response = {N} (ms) Version = GlntWchB 1031 (stand-in)
$(gw_step "Checking GlntWchK driver status" "NOT FOUND")
EOF
  # The suite carries only a 32-bit driver: no load test on 64-bit Windows.
  if [ "$bits" = 32 ]; then
    cat <<EOF
Extracting new GlntWchK to:
   "C:\\users\\{ANY}\\AppData\\Roaming\\GlntWchK.sys"
$(gw_step "" OK)
$(gw_step "Sending load packet to GlntWchB" SENT)
$(gw_step "Checking GlntWchK driver status" RUNNING)
$(gw_step "Stopping GlntWchK" STOPPED)
$(gw_step "Deleting GlntWchK" OK)
$(gw_step "Checking GlntWchK driver status" DELETED)
EOF
  fi
  cat <<EOF
$(gw_step "Manually stopping GlntWchB" STOPPED)
$(gw_step "Removing test GlntWchB file" OK)

----------------------------------
  Tests finished.
EOF
}

# match_transcript <what> < template: the setup log from the run's first line
# on (gw_log_body) matches the template line for line.
match_transcript() {
  local what=$1 report template
  template=$(mktemp)
  cat >"$template"
  if report=$(gw_log_body | python3 -c '
import re, sys
template = open(sys.argv[1]).read().split("\n")
actual = sys.stdin.read().split("\n")
def pattern(line):
    parts = re.split(r"(\{N\}|\{ANY\})", line)
    return "".join({"{N}": "[0-9]+", "{ANY}": ".+"}.get(p, re.escape(p)) for p in parts)
for i, (t, a) in enumerate(zip(template, actual)):
    if not re.fullmatch(pattern(t), a):
        sys.exit(f"line {i + 3} of the log: expected {t!r}\n    got      {a!r}")
if len(template) != len(actual):
    sys.exit(f"{len(actual) + 2} lines, expected {len(template) + 2}; first extra or missing: "
             f"{(actual[len(template):] or template[len(actual):])[0]!r}")
' "$template" 2>&1); then
    t_ok "$what"
  else
    t_fail "$what: $report"
  fi
  rm -f "$template"
}

# --- unattended install and tests ----------------------------------------------

unattended() {
  local bits=$1 lead
  gw_prefix "$bits" || { t_fail "$bits-bit: fresh prefix with the test root trusted"; return 1; }
  gw_setup "${GW_INSTALL_AND_TEST[@]}"
  t_eq 0 "$WINE_RC" "$bits-bit: install and tests exit with 0"
  # The install's closing text runs straight into the tests' banner.
  lead='Please click "Next" to test the Glintwatch services.'
  {
    gw_expected_install "None Found - OK" | sed '$d'
    expected_tests "$bits" 0 "$lead"
    gw_expected_end 0
  } | match_transcript "$bits-bit: setup log of the install and the tests"
  cp "$GW_LOG" "$GW_ARTIFACTS/service-tests-$bits.log" 2>/dev/null
  # An entry naming the deleted test copy would run whatever a user puts
  # there as LocalSystem.
  t_eq "MISSING MISSING" "$(gw_service_state GlntWchK) $(gw_service_state GlntWchB)" \
    "$bits-bit: the tests leave no driver entry and no GlntWchB entry"
  if [ -e "$(wine_appdata)/GlntWchB.exe" ]; then
    t_fail "$bits-bit: test copy of GlntWchB.exe removed"
  else
    t_ok "$bits-bit: test copy of GlntWchB.exe removed"
  fi
}

# --- the test dialog from the choice page ---------------------------------------

# waits <seconds> <condition...>: polls the condition every 0.2 s.
waits() {
  local t=$1 deadline
  shift
  deadline=$((SECONDS + t))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
shown() { wine_wait_window "$1" 0 >/dev/null 2>&1; }
gone() { ! shown "$1"; }
clipboard_has() { timeout 5 xclip -o -selection clipboard 2>/dev/null | grep -q .; }

# Wine draws the frames itself (Decorated=N; there is no window manager), so
# the screenshot shows the title.
interactive() {
  local wizard dialog shot copied
  timeout -k 5 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  wine_run_bg "$GW_EXE"
  if ! wizard=$(wine_wait_window "$WIZARD_TITLE" 60); then
    t_fail "32-bit: no arguments opens the wizard on the choice page"
    return
  fi
  t_ok "32-bit: no arguments opens the wizard on the choice page"
  if ! dialog=$(gw_keys_until "$wizard" alt+t "$DIALOG_TITLE" 30); then
    t_fail "32-bit: \"&Test Services\" (Alt+T) opens the dialog \"$DIALOG_TITLE\""
    wine_screenshot "$GW_ARTIFACTS/test-dialog-missing.png" 2>/dev/null
    return
  fi
  t_ok "32-bit: \"&Test Services\" (Alt+T) opens the dialog \"$DIALOG_TITLE\""

  # The verdict box comes at the end of the run (about half a minute). Its
  # text cannot be read back (Wine's boxes do not copy it with Ctrl+C); the
  # screenshot shows it, and the transcript below decides it.
  if wine_wait_window Message 180 >/dev/null; then
    t_ok "32-bit: the test run ends with the verdict box"
    wine_screenshot "$GW_ARTIFACTS/test-dialog-verdict.png" 2>/dev/null
    wine_answer_box Message Return 5
    waits 20 gone Message || t_fail "32-bit: Return closes the verdict box"
  else
    t_fail "32-bit: the test run ends with the verdict box"
    wine_screenshot "$GW_ARTIFACTS/test-dialog-noverdict.png" 2>/dev/null
    return
  fi
  # The run enables Copy and OK after the box; give the dialog time to repaint.
  sleep 3
  shot=$GW_ARTIFACTS/test-dialog.png
  if wine_screenshot "$shot" "$dialog" 2>/dev/null; then
    t_ok "32-bit: screenshot of the finished dialog ($shot)"
  else
    t_fail "32-bit: screenshot of the finished dialog"
  fi

  # "Copy" has no letter: Shift+Tab from OK (which has the focus once the
  # run is done), then Space.
  printf '' | xclip -selection clipboard 2>/dev/null
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  sleep 0.3
  xdotool key --clearmodifiers --delay 200 shift+Tab space
  waits 10 clipboard_has
  copied=$(timeout 5 xclip -o -selection clipboard 2>/dev/null | tr -d '\r')
  if [[ $copied == "Starting Glintwatch Service Tests (v0.993) ("* ]] &&
    [[ $copied == *"GlntWchB started."* ]] &&
    [[ $copied == *$'----------------------------------\n  Tests finished.'* ]]; then
    t_ok "32-bit: \"Copy\" puts the whole transcript on the clipboard"
  else
    t_fail "32-bit: \"Copy\" puts the whole transcript on the clipboard (got $(wc -l <<<"$copied") lines: '${copied:0:200}...')"
  fi
  # The dialog runs the same sequence and writes the same setup log; this is
  # the second run in the prefix: GlntWchB's instance 1 is still published.
  expected_tests 32 1 | match_transcript "32-bit: setup log of the dialog's run"
  cp "$GW_LOG" "$GW_ARTIFACTS/service-tests-dialog.log" 2>/dev/null

  # OK (Tab from Copy, Enter) closes the dialog; Escape then ends the wizard.
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  sleep 0.3
  xdotool key --clearmodifiers --delay 200 Tab Return
  if waits 10 gone "$DIALOG_TITLE"; then
    t_ok "32-bit: \"OK\" closes the dialog"
  else
    t_fail "32-bit: \"OK\" closes the dialog"
  fi
  xdotool windowfocus --sync "$wizard" 2>/dev/null
  xdotool key --clearmodifiers Escape
  wine_wait 30
  t_eq 0 "$WINE_RC" "32-bit: the wizard ends with exit code 0"
}

# --- a test run cut short, and a test copy in use ---------------------------------
# A test run that was cut short can leave GlntWchB running from its test copy.
# That copy holds exactly what the next run would write there: the next run
# goes on and passes. A copy with other bytes that cannot be replaced still
# fails the extraction, and the log names the cause.

log_says() { [ -f "$GW_LOG" ] && tr -d '\r' <"$GW_LOG" | grep -qF -- "$1"; }

# test_from_choice_page <what>: opens the wizard, presses "&Test Services" and
# answers the box the run ends with; WIZARD and DIALOG are its windows.
test_from_choice_page() {
  wine_run_bg "$GW_EXE"
  if ! WIZARD=$(wine_wait_window "$WIZARD_TITLE" 60); then
    t_fail "32-bit: the wizard opens for $1"
    return 1
  fi
  DIALOG=$(gw_keys_until "$WIZARD" alt+t "$DIALOG_TITLE" 30) || DIALOG=
  if wine_wait_window Message 180 >/dev/null; then
    wine_screenshot "$GW_ARTIFACTS/test-$2.png" 2>/dev/null
    wine_answer_box Message Return 5
    t_ok "32-bit: $1 ends with its box"
  else
    t_fail "32-bit: $1 ends with its box"
    return 1
  fi
}

end_wizard() {
  xdotool windowfocus --sync "$WIZARD" 2>/dev/null
  xdotool key --clearmodifiers Escape
  wine_wait 30
}

killed_run() {
  local copy body extracted
  copy=$(wine_appdata)/GlntWchB.exe
  rm -f "$GW_LOG"
  wine_run_bg "$GW_EXE" "${GW_INSTALL_AND_TEST[@]}"
  if waits 120 log_says "GlntWchB started."; then
    kill -KILL "$WINE_PID" 2>/dev/null
    wait "$WINE_PID" 2>/dev/null
  else
    t_fail "32-bit: the test run to be killed starts GlntWchB"
    wine_wait 120
    return
  fi
  t_eq RUNNING "$(gw_service_state GlntWchB)" "32-bit: the killed run left GlntWchB running"
  [ -f "$copy" ] && t_ok "32-bit: the killed run left its test copy" || t_fail "32-bit: the killed run left its test copy"
  cp "$GW_LOG" "$GW_ARTIFACTS/service-tests-killed.log" 2>/dev/null

  sleep 4  # GlntWchA ignores a start request within 3 s of the last one
  test_from_choice_page "the test after the killed run" after-killed-run || return
  waits 20 log_says "  Tests finished." || true
  body=$(gw_log_body)
  extracted=$(grep -A2 -F 'Extracting "GlntWchB.exe" to:' <<<"$body" | sed -n 3p)
  t_eq "$(gw_step "" OK)" "$extracted" "32-bit: the test copy in use with the same bytes counts as extracted"
  t_contains "$GW_LOG" "$(gw_step "Manually stopping GlntWchB" STOPPED)" "32-bit: the earlier GlntWchB is stopped"
  t_contains "$GW_LOG" "Watching for GlntWchB instance change" "32-bit: a new GlntWchB is started"
  t_contains "$GW_LOG" "$(gw_step "Removing test GlntWchB file" OK)" "32-bit: the test copy is removed"
  t_contains "$GW_LOG" "  Tests finished." "32-bit: the run reaches its end"
  if grep -Eq 'FAILED|TIMEOUT|ERROR' <<<"$body"; then
    t_fail "32-bit: the test after the killed run passes (log: $(grep -E 'FAILED|TIMEOUT|ERROR' <<<"$body" | head -n 3))"
  else
    t_ok "32-bit: the test after the killed run passes"
  fi
  cp "$GW_LOG" "$GW_ARTIFACTS/service-tests-after-killed-run.log" 2>/dev/null
  [ -z "$DIALOG" ] || click_button "$DIALOG" 230 350
  waits 10 gone "$DIALOG_TITLE" || true
  end_wizard
}

copy_in_use() {
  local copy winpath body
  copy=$(wine_appdata)/GlntWchB.exe
  winpath="C:\\users\\$(id -un)\\AppData\\Roaming\\GlntWchB.exe"
  printf 'an earlier test copy\n' >"$copy"
  if ! gw_hold "$winpath" read; then
    t_fail "32-bit: a reader holds a test copy with other bytes"
    return
  fi
  test_from_choice_page "the run with the copy in use" copy-in-use || { gw_release; return; }
  waits 20 gone "$DIALOG_TITLE" || t_fail "32-bit: the failed run closes its dialog"
  body=$(gw_log_body)
  t_contains "$GW_LOG" "$(gw_step "" "ERROR:gwpack failed with error #7")" "32-bit: the extraction still fails"
  if grep -Eq '^  "C:\\users\\[^"]+\\GlntWchB\.exe" is in use and cannot be replaced \(error (5|32): .+\)$' <<<"$body"; then
    t_ok "32-bit: the log names the copy in use and the system's error"
  else
    t_fail "32-bit: the log names the copy in use and the system's error (log ends: $(tail -n 3 <<<"$body"))"
  fi
  t_eq "an earlier test copy" "$(cat "$copy")" "32-bit: the copy in use is left as it was"
  cp "$GW_LOG" "$GW_ARTIFACTS/service-tests-copy-in-use.log" 2>/dev/null
  t_eq MISSING "$(gw_service_state GlntWchB)" "32-bit: the failed run leaves no GlntWchB entry naming the copy"
  gw_release
  end_wizard
}

wine_env_init
if unattended 32; then
  interactive
  killed_run
  copy_in_use
fi
wine_cleanup
unattended 64
wine_cleanup
t_summary
