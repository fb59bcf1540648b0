#!/usr/bin/env bash
# Start-up of gwsvc.exe under Wine, in a fresh 32-bit and a fresh 64-bit prefix
# on a virtual display:
#   --help               the usage box, exit code 2, the setup log untouched;
#   an unknown option    the parser's own box (when it shows one), the
#                        "Message" error box, the usage box, exit code 2;
#   no arguments         the wizard opens (screenshot kept) and the setup log
#                        holds the three start lines.
#
#   tests/wine/test_startup.sh <build-dir>    # a build with cmake/mingw-i686.cmake
#
# Screenshots go to <build-dir>/artifacts/.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"

build=${1:?usage: test_startup.sh <build-dir>}
build=$(cd "$build" && pwd)
exe=$(find "$build" -maxdepth 2 -name gwsvc.exe -type f | head -n 1)
if [ -z "$exe" ]; then
  t_fail "gwsvc.exe found under $build"
  t_summary
  exit 1
fi
artifacts=$build/artifacts
mkdir -p "$artifacts"
signing=$build/signing

# The static import table names only kernel32 and msvcrt; everything else,
# KnownDLLs included, is delay-loaded.
if imports=$(bash "$here/../../scripts/check-imports.sh" "$exe" 2>&1); then
  t_ok "gwsvc.exe imports only kernel32 and msvcrt statically ($imports)"
else
  t_fail "gwsvc.exe imports only kernel32 and msvcrt statically: $imports"
fi
# The check itself refuses a static import of a DLL that is no KnownDLL
# (wvtcheck.exe: wintrust.dll) and of a KnownDLL (svcctl.exe: advapi32.dll).
for refused in "$build/signing/wvtcheck.exe" "$build/standin-tools/svcctl.exe"; do
  if bash "$here/../../scripts/check-imports.sh" "$refused" >/dev/null 2>&1; then
    t_fail "the import check refuses $(basename "$refused")"
  else
    t_ok "the import check refuses $(basename "$refused")"
  fi
done

# The toolkit titles its usage box (and its parser's complaints) with the
# application's display name: the program's file name, capitalised.
USAGE_TITLE=Gwsvc
WIZARD_TITLE="Glintwatch Service Setup v0.993 Quillbarrow - Step 1 of 3"
LOG_START_LINE='^Starting Glintwatch Service Installer \(v0\.993\) \(.+\)'$'\r''$'

# Echoes which of the titles is up first; fails when none shows in time.
first_window() {
  local t=$1 deadline title
  shift
  deadline=$((SECONDS + t))
  while [ "$SECONDS" -lt "$deadline" ]; do
    for title in "$@"; do
      if wine_wait_window "$title" 0 >/dev/null 2>&1; then
        echo "$title"
        return 0
      fi
    done
    sleep 0.2
  done
  return 1
}

# Answers the box <title> with Return after a screenshot <shot>.
answer_box() {
  local title=$1 shot=$2 what=$3 id
  if id=$(wine_wait_window "$title" 60); then
    wine_screenshot "$artifacts/$shot.png" 2>/dev/null || true
    wine_answer_box "$title" Return 10 && t_ok "$what" && return 0
  fi
  t_fail "$what"
  return 1
}

# The start lines of the setup log: CR LF after the first two, none after the third.
check_start_log() {
  local bits=$1 log=$2 lines
  if [ ! -f "$log" ]; then
    t_fail "$bits-bit: setup log $log written"
    return
  fi
  mapfile -t lines < <(cat "$log"; echo)  # the echo ends the open last line
  t_eq 3 "${#lines[@]}" "$bits-bit: setup log has three lines"
  if [[ ${lines[0]:-} =~ $LOG_START_LINE ]]; then
    t_ok "$bits-bit: start line with version, date and CR LF"
  else
    t_fail "$bits-bit: start line (got '$(printf '%q' "${lines[0]:-}")')"
  fi
  if [[ ${lines[1]:-} == "  "*Windows*" $bits-bit"$'\r' ]]; then
    t_ok "$bits-bit: system line ends in '$bits-bit' and CR LF"
  else
    t_fail "$bits-bit: system line (got '$(printf '%q' "${lines[1]:-}")')"
  fi
  t_eq "  Glintwatch DLL Install Files Included" "${lines[2]:-}" "$bits-bit: third line, no line end"
}

wine_env_init
for bits in 32 64; do
  wine_fresh_prefix "$bits" >/dev/null || { t_fail "$bits-bit: fresh prefix"; continue; }
  wine_start_display || { t_fail "$bits-bit: display"; wine_cleanup; continue; }
  # system32\LogFiles is one of the folders that WOW64 does not redirect: the
  # 32-bit program's log lands in the 64-bit system32 as well (not syswow64).
  log=$WINEPREFIX/drive_c/windows/system32/LogFiles/Glintwatch/gwsvc.log

  # --- the signature of the program itself ------------------------------------
  # The build signs with its test PKI unless given a real certificate; only
  # the test root can be trusted here.
  if osslsigncode verify -CAfile "$signing/root.pem" -TSA-CAfile "$signing/root.pem" -in "$exe" >/dev/null 2>&1; then
    wine_run 60 "$signing/trustroot.exe" "Z:${signing//\//\\}\\root.der" >/dev/null 2>&1
    t_eq 0 "$WINE_RC" "$bits-bit: the test root is trusted"
    t_eq 00000000 "$(timeout -k 5 30 wine "$signing/wvtcheck.exe" "Z:${exe//\//\\}" 2>/dev/null | tr -d '\r')" \
      "$bits-bit: WinVerifyTrust accepts the signature of gwsvc.exe"
    # One byte of the code changed after signing: the check must notice.
    tampered=$WINEPREFIX/drive_c/gwsvc-tampered.exe
    cp "$exe" "$tampered"
    byte=$(od -An -tu1 -j4096 -N1 "$exe" | tr -d ' ')
    printf "\\x$(printf %02x $((byte ^ 1)))" | dd of="$tampered" bs=1 seek=4096 conv=notrunc status=none
    t_eq 80096010 "$(timeout -k 5 30 wine "$signing/wvtcheck.exe" 'C:\gwsvc-tampered.exe' 2>/dev/null | tr -d '\r')" \
      "$bits-bit: WinVerifyTrust refuses gwsvc.exe changed after signing (bad digest)"
  elif [ "${GW_SIGNED_ELSEWHERE:-0}" = 1 ]; then
    t_ok "$bits-bit: gwsvc.exe signed with a real certificate (GW_SIGNED_ELSEWHERE=1): not checked here"
  else
    t_fail "$bits-bit: gwsvc.exe carries a signature of the build's test PKI (GW_SIGNED_ELSEWHERE=1 when signed with a real one)"
  fi

  # --- help -----------------------------------------------------------------
  wine_run_bg "$exe" --help
  answer_box "$USAGE_TITLE" "startup-help-$bits" "$bits-bit: --help shows the usage box"
  wine_wait 30
  t_eq 2 "$WINE_RC" "$bits-bit: --help exits with 2"
  if [ -e "$log" ]; then t_fail "$bits-bit: --help leaves the setup log alone"; else t_ok "$bits-bit: --help leaves the setup log alone"; fi

  # --- an option the program does not know ----------------------------------
  wine_run_bg "$exe" --no-such-option
  if first=$(first_window 60 Message "$USAGE_TITLE"); then
    if [ "$first" = "$USAGE_TITLE" ]; then
      answer_box "$USAGE_TITLE" "startup-badoption-parser-$bits" "$bits-bit: the parser names the faulty option"
    fi
    answer_box Message "startup-badoption-error-$bits" "$bits-bit: unknown option shows the error box"
    answer_box "$USAGE_TITLE" "startup-badoption-usage-$bits" "$bits-bit: then the usage box"
  else
    t_fail "$bits-bit: unknown option shows a box"
  fi
  wine_wait 30
  t_eq 2 "$WINE_RC" "$bits-bit: unknown option exits with 2"

  # --- no arguments: the wizard ----------------------------------------------
  wine_run_bg "$exe"
  if id=$(wine_wait_window "$WIZARD_TITLE" 60); then
    t_ok "$bits-bit: no arguments opens the wizard"
    # The log lines are written right after the wizard is shown.
    for ((i = 0; i < 50; i++)); do
      grep -q 'Install Files Included' "$log" 2>/dev/null && break
      sleep 0.2
    done
    sleep 1  # let it paint
    wine_screenshot "$artifacts/startup-wizard-$bits.png" 2>/dev/null || true
    check_start_log "$bits" "$log"
    # How the wizard ends is the wizard's own test (test_wizard.sh); here the
    # session just ends.
    timeout 20 wineserver -k 2>/dev/null
    wine_wait 20 2>/dev/null
  else
    wine_screenshot "$artifacts/startup-wizard-$bits-missing.png" 2>/dev/null || true
    t_fail "$bits-bit: no arguments opens the wizard"
  fi

  wine_cleanup
done

echo "artifacts: $artifacts" >&2
t_summary
