#!/usr/bin/env bash
# The wizard of the Windows build under Wine, worked with the keyboard alone
# (xdotool key events, nothing else) inside Wine's virtual desktop, where
# focus and stacking behave as on Windows, at 96, 144 and 192 DPI:
#   1. -i: the agreement comes up in front with the focus (at 96 DPI first
#      declined with Alt+D: exit code 1); Alt+A; the install page's Next takes
#      the focus once the run is done; Shift+Tab to the transcript, Enter
#      presses Next; the tests run; Alt+F finishes with exit code 0;
#   2. no arguments: the choice page; Alt+T runs the test in its dialog, in
#      front of the wizard, with the focus; meanwhile the wizard takes no
#      input (a click on its Next and Alt+N, Enter, Alt+A start no install);
#      Enter on OK, Alt+C ends with 0;
#   2b. (96 DPI) a second start while the first holds the setup lock: its
#      window says it waits, Enter on Cancel ends it with exit code 9, and
#      the first one's log is untouched;
#   3. no arguments: Down to the uninstall item, Alt+N, Enter on the question,
#      Enter in the agreement, Enter on Finish: exit code 0, suite removed;
#   4. (96 DPI) -i --no-display: only the agreement shows; Enter agrees; the
#      hidden wizard installs, tests and ends with 0 by itself.
# The manifest declares per-monitor DPI awareness. Screenshots of every page
# and dialog at each DPI go to <build-dir>/artifacts/ (to docs/screenshots/
# with GW_UPDATE_SCREENSHOTS=1).
#
#   tests/wine/test_wizard.sh <build-dir of the mingw build>
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=tests/wine/lib.sh
. "$here/lib.sh"

build=${1:?usage: test_wizard.sh <build-dir>}
build=$(cd "$build" && pwd)
exe=$build/gwsvc.exe
signing=$build/signing
artifacts=$build/artifacts
for f in "$exe" "$signing/trustroot.exe" "$signing/root.der"; do
  [ -f "$f" ] || { echo "missing $f (build gwsvc with the mingw toolchain)"; exit 2; }
done
mkdir -p "$artifacts"
# Named after this suite: another suite builds its own from the same source.
winwait=$artifacts/winwait-wizard.exe
i686-w64-mingw32-gcc -O2 -s -o "$winwait" "$here/keyboard/winwait.c" -luser32 ||
  { echo "cannot build winwait.exe"; exit 2; }

# Window titles.
readonly VERSION="Glintwatch Service Setup v0.993 Quillbarrow"
readonly CHOICE="$VERSION - Step 1 of 3"
readonly INSTALLING="$VERSION - Step 1 of 2 - Installing"
readonly TESTING="$VERSION - Step 2 of 2 - Installing"
readonly UNINSTALLING="$VERSION - Step 2 of 2 - Un-installing"
readonly AGREEMENT="Glintwatch End User License Agreement"
readonly TEST_DIALOG="Glintwatch Services Test"
readonly QUESTION="Un-Install Glintwatch Service"
readonly WAITING="Glintwatch Service Setup"

if grep -q 'PerMonitorV2' "$exe"; then
  t_ok "the manifest declares per-monitor (v2) DPI awareness"
else
  t_fail "the manifest declares per-monitor (v2) DPI awareness"
fi

# win <title> [button] [timeout_s] [any]: the line of winwait.exe (see there)
# for the active window of that title; fails after the time-out.
win() {
  local out
  out=$(timeout -k 5 $(( ${3:-60} + 30 )) wine "$winwait" "$1" "${2:-}" $(( ${3:-60} * 1000 )) ${4:-} 2>/dev/null) ||
    return 1
  printf '%s\n' "$out" | tr -d '\r'
}
# The class and text of the focused control, from a line of win().
focused() { local rest=${1#* * * * * * * * * * }; printf '%s\n' "$rest"; }
# focus_of <title> <button> <pattern>: the focused control once it matches
# <pattern> (a shell glob), or what has the focus after five seconds. A
# window is found the moment its button is enabled; the focus may move an
# instant later.
focus_of() {
  local line= seen= i
  for i in 1 2 3 4 5 6 7 8 9 10; do
    line=$(win "$1" "$2" 5) && seen=$(focused "$line")
    # shellcheck disable=SC2053
    [[ $seen == $3 ]] && break
    sleep 0.5
  done
  printf '%s\n' "$seen"
}
key() { sleep 0.3; timeout 10 xdotool key --delay 200 "$@"; }
# t_has <text> <part> <description>
t_has() {
  case $1 in
    *"$2"*) t_ok "$3" ;;
    *) t_fail "$3 ('$2' not in '$1')" ;;
  esac
}

# shot <name> <line of win()>: the window alone.
shot() {
  local x y w h
  read -r x y w h _ <<<"$2"
  sleep 1
  if timeout 30 import -window root -crop "${w}x${h}+${x}+${y}" +repage "$artifacts/$1.png"; then
    t_ok "screenshot $1.png"
  else
    t_fail "screenshot $1.png"
  fi
}

log_file() { echo "$(wine_sysdir)/LogFiles/Glintwatch/gwsvc.log"; }
log_has() { [ -f "$(log_file)" ] && tr -d '\r' <"$(log_file)" | grep -qF -- "$1"; }
service_registered() {
  wine_reg_query 'HKLM\System\CurrentControlSet\Services\GlntWchA' >/dev/null 2>&1
}

wine_env_init
GW_SCREEN=2048x1536x24 wine_start_display || exit 2

for dpi in 96 144 192; do
  echo "# ---- $dpi DPI"
  [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null
  wine_fresh_prefix 32 >/dev/null || exit 2
  desktop=$((1024 * dpi / 96))x$((768 * dpi / 96))
  timeout -k 5 60 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  timeout -k 5 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$desktop" /f >/dev/null 2>&1
  timeout -k 5 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  # The DPI is read when the prefix's server starts.
  wineserver -k
  sleep 1
  wineserver -p
  timeout -k 5 60 wine "$signing/trustroot.exe" "$(winepath -w "$signing/root.der" 2>/dev/null)" >/dev/null 2>&1 ||
    { echo "cannot trust the test root"; exit 2; }

  # --- 1. install and tests -----------------------------------------------------
  if [ "$dpi" = 96 ]; then
    echo "# -i, agreement declined with Alt+D"
    wine_run_bg "$exe" -i
    if win "$AGREEMENT" "I &Disagree" 60 >/dev/null; then
      key alt+d
      wine_wait 30
      t_eq 1 "$WINE_RC" "Alt+D in the agreement ends with exit code 1"
    else
      t_fail "the agreement comes up for -i"
      wine_wait 1
    fi
  fi

  echo "# -i at $dpi DPI: agreement, install, tests"
  wine_run_bg "$exe" -i
  if line=$(win "$AGREEMENT" "I &Agree" 60); then
    t_has "$(focus_of "$AGREEMENT" "I &Agree" "RichEdit*")" "RichEdit" "$dpi: the agreement is in front, its text has the focus"
    shot "agreement-$dpi" "$line"
    key alt+a
    if line=$(win "$INSTALLING" "&Next >" 120); then
      t_ok "$dpi: Alt+A agrees; the install runs to its end"
      t_eq "Button|&Next >" "$(focus_of "$INSTALLING" "&Next >" "Button|&Next >")" "$dpi: Next has the focus once the install is done"
      shot "install-page-$dpi" "$line"
      # Back into the transcript: Enter still presses Next.
      key shift+Tab
      t_has "$(focus_of "$INSTALLING" "" "RichEdit*")" "RichEdit" "$dpi: Shift+Tab from Next reaches the transcript"
      key Return
      if win "Message" "OK" 180 >/dev/null; then
        t_ok "$dpi: Enter in the transcript went on to the tests; their verdict box is up"
        key Return
        if line=$(win "$TESTING" "&Finish" 30); then
          shot "test-page-$dpi" "$line"
          key alt+f
        else
          t_fail "$dpi: the test page with Finish after the verdict"
        fi
      else
        t_fail "$dpi: Enter in the transcript went on to the tests"
        wine_screenshot "$artifacts/fail-tests-$dpi.png"
      fi
    else
      t_fail "$dpi: Alt+A agrees; the install runs to its end"
      wine_screenshot "$artifacts/fail-install-$dpi.png"
    fi
  else
    t_fail "$dpi: the agreement comes up for -i"
    wine_screenshot "$artifacts/fail-agreement-$dpi.png"
  fi
  wine_wait 60
  t_eq 0 "$WINE_RC" "$dpi: the -i run ends with exit code 0 after Alt+F"
  if service_registered; then t_ok "$dpi: GlntWchA is registered"; else t_fail "$dpi: GlntWchA is registered"; fi

  # --- 2. the test dialog ------------------------------------------------------------
  echo "# no arguments at $dpi DPI: Test Services in front of a wizard that starts nothing"
  wine_run_bg "$exe"
  if line=$(win "$CHOICE" "&Test Services" 60); then
    t_eq "Button|Install/Re-Install Glintwatch Service" "$(focus_of "$CHOICE" "&Test Services" "Button|Install/Re-Install Glintwatch Service")" "$dpi: the choice has the focus"
    # The wizard is placed anew once its first page is laid out: its place
    # is read again for the picture.
    sleep 2
    line=$(win "$CHOICE" "&Test Services" 30) || line=
    shot "choice-page-$dpi" "$line"
    key alt+t
    if line=$(win "$TEST_DIALOG" "" 30); then
      t_ok "$dpi: Alt+T opens the test dialog in front, active"
      # Try to start an install behind it, as the player did with the mouse.
      if wizard=$(win "$CHOICE" "&Next >" 5 any); then
        read -r _ _ _ _ bx by bw bh enabled _ <<<"$wizard"
        t_eq 0 "$enabled" "$dpi: the wizard takes no input while the test runs"
        xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 1
        sleep 1
        key alt+n Return alt+a
      fi
      if win "Message" "OK" 180 >/dev/null; then
        key Return
        if line=$(win "$TEST_DIALOG" "OK" 30); then
          t_eq "Button|OK" "$(focus_of "$TEST_DIALOG" "OK" "Button|OK")" "$dpi: OK has the focus once the test is done"
          shot "test-dialog-$dpi" "$line"
          if log_has "Extracting GlntWchA service"; then
            t_fail "$dpi: no install started during the dialog's test"
          else
            t_ok "$dpi: no install started during the dialog's test"
          fi
          t_has "$(tr -d '\r' <"$(log_file)")" "Tests finished." "$dpi: the dialog's test ran to its end alone"
          key Return
          if win "$CHOICE" "&Test Services" 30 >/dev/null; then key alt+c; fi
        else
          t_fail "$dpi: the dialog's OK comes on after the verdict"
        fi
      else
        t_fail "$dpi: the test in the dialog ends with its verdict box"
        wine_screenshot "$artifacts/fail-test-dialog-$dpi.png"
      fi
    else
      t_fail "$dpi: Alt+T opens the test dialog in front, active"
      wine_screenshot "$artifacts/fail-test-button-$dpi.png"
    fi
  else
    t_fail "$dpi: the wizard opens on the choice page"
    wine_screenshot "$artifacts/fail-choice-$dpi.png"
  fi
  wine_wait 30
  t_eq 0 "$WINE_RC" "$dpi: Alt+C on the choice page ends with exit code 0"

  # --- 2b. a second setup that waits ------------------------------------------------
  if [ "$dpi" = 96 ]; then
    echo "# a second setup while the first sits on its choice page: it says it waits; Enter cancels"
    wine_run_bg "$exe"
    first=$WINE_PID
    if win "$CHOICE" "&Test Services" 60 >/dev/null; then
      before=$(md5sum <"$(log_file)")
      wine_run_bg "$exe" -i
      if line=$(win "$WAITING" "&Cancel" 60); then
        t_eq "Button|&Cancel" "$(focus_of "$WAITING" "&Cancel" "Button|&Cancel")" "the waiting window is in front, Cancel has the focus"
        shot "waiting-$dpi" "$line"
        key Return
        wine_wait 30
        t_eq 9 "$WINE_RC" "Enter on Cancel ends the waiting setup with exit code 9"
        t_eq "$before" "$(md5sum <"$(log_file)")" "the waiting setup wrote nothing into the first one's log"
      else
        t_fail "a second setup shows that it waits"
        wine_screenshot "$artifacts/fail-waiting-$dpi.png"
        wine_wait 1
      fi
    else
      t_fail "$dpi: the wizard opens on the choice page"
    fi
    # The first one only held the lock: Alt+C when the desktop gave it the
    # activation back (Wine's virtual desktop need not), else it is ended.
    WINE_PID=$first
    if win "$CHOICE" "&Test Services" 10 >/dev/null; then key alt+c; fi
    wine_wait 15
  fi

  # --- 3. uninstall ----------------------------------------------------------------
  echo "# no arguments at $dpi DPI: uninstall with the arrow keys, Alt+N and Enter"
  wine_run_bg "$exe"
  if win "$CHOICE" "&Test Services" 60 >/dev/null; then
    key Down alt+n
    if line=$(win "$QUESTION" "" 30); then
      key Return
      if win "$AGREEMENT" "I &Agree" 30 >/dev/null; then
        key Return
        if line=$(win "$UNINSTALLING" "&Finish" 60); then
          t_ok "$dpi: Down, Alt+N, Enter, Enter: the uninstall ran to its end"
          shot "uninstall-page-$dpi" "$line"
          key Return
        else
          t_fail "$dpi: the uninstall ran to its end"
          wine_screenshot "$artifacts/fail-uninstall-$dpi.png"
        fi
      else
        t_fail "$dpi: Enter on the question leads to the agreement"
      fi
    else
      t_fail "$dpi: Alt+N after Down asks the uninstall question"
      wine_screenshot "$artifacts/fail-question-$dpi.png"
    fi
  else
    t_fail "$dpi: the wizard opens on the choice page"
  fi
  wine_wait 60
  t_eq 0 "$WINE_RC" "$dpi: the uninstall ends with exit code 0 after Enter on Finish"
  if service_registered; then t_fail "$dpi: GlntWchA is removed"; else t_ok "$dpi: GlntWchA is removed"; fi

  # --- 4. no-display -----------------------------------------------------------------
  if [ "$dpi" = 96 ]; then
    echo "# -i --no-display: only the agreement shows; the wizard runs on hidden"
    wine_run_bg "$exe" -i --no-display
    if win "$AGREEMENT" "I &Agree" 60 >/dev/null; then
      key Return
      wine_wait 180
      t_eq 0 "$WINE_RC" "the hidden wizard finishes by itself with exit code 0"
      if log_has "Tests finished."; then t_ok "the tests ran behind the hidden wizard"; else t_fail "the tests ran behind the hidden wizard"; fi
    else
      t_fail "the agreement comes up with no-display"
      wine_wait 1
    fi
  fi
done

if [ "${GW_UPDATE_SCREENSHOTS:-0}" = 1 ]; then
  mkdir -p "$root/docs/screenshots"
  for name in choice-page install-page test-page agreement test-dialog uninstall-page waiting; do
    for dpi in 96 144 192; do
      [ -f "$artifacts/$name-$dpi.png" ] && cp "$artifacts/$name-$dpi.png" "$root/docs/screenshots/"
    done
  done
fi
t_summary
