#!/usr/bin/env bash
# The wizard of the Windows build under Wine, clicked through like a user:
#   1. -i: the agreement comes up; a click on "I Disagree" ends with exit code 1;
#   2. -i: a click on "I Agree" lets the run reach its install page; the
#      install and the tests of the stand-in suite run; Finish ends with 0;
#   3. no arguments (suite now installed): the choice page, "&Test Services"
#      in its dialog, Cancel ends with 0;
#   4. -i --no-display: only the agreement shows; after "I Agree" the hidden
#      wizard installs, tests and ends with 0 by itself.
# Screenshots of the choice page, install page, test page, agreement and test
# dialog go to <build-dir>/artifacts/ (copy them to docs/screenshots/ with
# GW_UPDATE_SCREENSHOTS=1).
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

# Window titles.
readonly VERSION="Glintwatch Service Setup v0.993 Quillbarrow"
readonly CHOICE="$VERSION - Step 1 of 3"
readonly INSTALLING="$VERSION - Step 1 of 2 - Installing"
readonly TESTING="$VERSION - Step 2 of 2 - Installing"
readonly AGREEMENT="Glintwatch End User License Agreement"
readonly TEST_DIALOG="Glintwatch Services Test"

# Where things are inside the windows, from their top-left corner. Wine draws
# the frames itself here (Decorated=N): the client area of a dialog starts 4
# pixels in and 24 down; the controls sit at the positions the program gives them.
readonly CLIENT_X=4 CLIENT_Y=24
# A click that comes with the pointer moving onto the spot: a Wine button
# ignores a click when the pointer was already resting there (as after a
# click on the button that stood at the same place on the previous page).
click_at() { # <window> <x> <y>
  xdotool mousemove 0 0
  sleep 0.2
  wine_click "$@"
}
click_control() { # <window> <client x> <client y>: the middle of a default-size button there
  click_at "$1" $((CLIENT_X + $2 + 37)) $((CLIENT_Y + $3 + 11))
}
# Clicks until the window no longer bears <title> (it moved on or closed):
# a window that was not the active one can take the first click as its
# activation only.
click_away() { # <window> <x> <y> <title>
  local try wait
  for try in 1 2 3; do
    click_at "$1" "$2" "$3"
    for wait in $(seq 30); do
      [ "$(xdotool getwindowname "$1" 2>/dev/null)" = "$4" ] || return 0
      sleep 0.1
    done
  done
  return 1
}
# The wizard lays its buttons out itself; measured on its window under Wine.
# (Keys are no good here: the focus is in a text view or on another window.)
click_next() { click_away "$1" 368 376 "$2"; }
click_cancel() { click_away "$1" 453 376 "$2"; }

shot() { # <name> <window>
  sleep 0.5
  wine_screenshot "$artifacts/$1.png" "$2" && t_ok "screenshot $1.png" || t_fail "screenshot $1.png"
}

# Waits until the setup log holds <text>.
wait_log() { # <text> <timeout_s>
  local log deadline=$((SECONDS + $2))
  log="$(wine_sysdir)/LogFiles/Glintwatch/gwsvc.log"
  until [ -f "$log" ] && tr -d '\r' <"$log" | grep -qF -- "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.5
  done
}

service_registered() {
  wine_reg_query 'HKLM\System\CurrentControlSet\Services\GlntWchA' >/dev/null 2>&1
}

wine_env_init
wine_fresh_prefix 32 >/dev/null || exit 2
wine_start_display || exit 2
# Title bars drawn by Wine (there is no window manager), so screenshots show
# the titles and the close boxes.
timeout -k 5 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
timeout -k 5 60 wine "$signing/trustroot.exe" "$(winepath -w "$signing/root.der" 2>/dev/null)" >/dev/null 2>&1 ||
  { echo "cannot trust the test root"; exit 2; }

# --- 1. declining the agreement ------------------------------------------------
echo "# -i, agreement declined by a click"
wine_run_bg "$exe" -i
if eula=$(wine_wait_window "$AGREEMENT" 60); then
  shot agreement "$eula"
  click_control "$eula" 110 350
  wine_wait 30
  t_eq 1 "$WINE_RC" "a click on I Disagree ends with exit code 1"
  if service_registered; then t_fail "nothing is installed after declining"; else t_ok "nothing is installed after declining"; fi
else
  t_fail "the agreement comes up for -i"
  wine_screenshot "$artifacts/fail-agreement.png"
  wine_wait 1
fi

# --- 2. accepting, install and tests ---------------------------------------------
echo "# -i, agreement accepted by a click"
wine_run_bg "$exe" -i
if eula=$(wine_wait_window "$AGREEMENT" 60); then
  click_control "$eula" 210 350
  if wizard=$(wine_wait_window "$INSTALLING" 30); then
    t_ok "after I Agree the -i run is on its install page"
    if wait_log "Installation Finished." 120; then
      t_ok "the install ran to its end"
      shot install-page "$wizard"
      click_next "$wizard" "$INSTALLING"
      if wizard=$(wine_wait_window "$TESTING" 30); then
        t_ok "Next leads to the test page"
        # The verdict box ends the tests.
        if wine_wait_window "Message" 180 >/dev/null; then
          wine_screenshot "$artifacts/test-verdict.png"
          wine_answer_box "Message" Return 10
          # Let the page repaint where the box was: hiding the box first
          # waits up to 2 s for a window manager that Xvfb does not have.
          sleep 3
          shot test-page "$wizard"
          # Finish.
          click_next "$wizard" "$TESTING"
        else
          t_fail "the tests end with their verdict box"
          wine_screenshot "$artifacts/fail-test-page.png"
        fi
      else
        t_fail "Next leads to the test page"
        wine_screenshot "$artifacts/fail-install-next.png"
      fi
    else
      t_fail "the install ran to its end"
      wine_screenshot "$artifacts/fail-install.png"
    fi
  else
    t_fail "after I Agree the -i run is on its install page"
    wine_screenshot "$artifacts/fail-after-agree.png"
  fi
else
  t_fail "the agreement comes up for -i"
fi
wine_wait 60
t_eq 0 "$WINE_RC" "the -i run ends with exit code 0 after Finish"
if service_registered; then t_ok "GlntWchA is registered"; else t_fail "GlntWchA is registered"; fi

# --- 3. the choice page and the test dialog ------------------------------------------
echo "# no arguments, suite installed: choice page and Test Services"
wine_run_bg "$exe"
if wizard=$(wine_wait_window "$CHOICE" 60); then
  # The frame titles the still empty wizard the same: give the pages a moment.
  sleep 2
  shot choice-page "$wizard"
  # "&Test Services", centred under the choice.
  click_at "$wizard" 275 240
  if dialog=$(wine_wait_window "$TEST_DIALOG" 30); then
    t_ok "Test Services opens the test dialog"
    if wine_wait_window "Message" 180 >/dev/null; then
      wine_answer_box "Message" Return 10
      # The run enables Copy and OK once the box is gone (its hide waits up
      # to 2 s for a window manager); then the repaint.
      sleep 3
      shot test-dialog "$dialog"
      # OK hides the dialog (it lies over the wizard's buttons).
      click_control "$dialog" 230 350
      sleep 0.5
    else
      t_fail "the test in the dialog ends with its verdict box"
      wine_screenshot "$artifacts/fail-test-dialog.png"
    fi
  else
    t_fail "Test Services opens the test dialog"
    wine_screenshot "$artifacts/fail-test-button.png"
  fi
  # Cancel on the choice page closes at once.
  click_cancel "$wizard" "$CHOICE"
else
  t_fail "the wizard opens on the choice page"
  wine_screenshot "$artifacts/fail-choice.png"
fi
wine_wait 30
t_eq 0 "$WINE_RC" "cancelling on the choice page ends with exit code 0"

# --- 4. no-display ------------------------------------------------------------
echo "# -i --no-display: only the agreement shows; the wizard runs on hidden"
wine_run_bg "$exe" -i --no-display
if eula=$(wine_wait_window "$AGREEMENT" 60); then
  click_control "$eula" 210 350
  wine_wait 180
  t_eq 0 "$WINE_RC" "the hidden wizard finishes by itself with exit code 0"
  if wait_log "Tests finished." 1; then t_ok "the tests ran behind the hidden wizard"; else t_fail "the tests ran behind the hidden wizard"; fi
else
  t_fail "the agreement comes up with no-display"
  wine_wait 1
fi

if [ "${GW_UPDATE_SCREENSHOTS:-0}" = 1 ]; then
  mkdir -p "$root/docs/screenshots"
  for name in choice-page install-page test-page agreement test-dialog; do
    [ -f "$artifacts/$name.png" ] && cp "$artifacts/$name.png" "$root/docs/screenshots/"
  done
fi
t_summary
