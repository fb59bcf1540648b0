#!/usr/bin/env bash
# Another local process attacks an installed suite, in a fresh 32-bit and a
# fresh 64-bit prefix:
#   1. `gwsvc.exe -i --no-display --i-accept-the-gw-eula` installs and tests
#      the suite (exit 0, GlntWchB started, no warning);
#   2. a spoofed start request to GlntWchA names the attacker's unsigned
#      program (it would leave a marker file): answered "l0", the program
#      never runs, GlntWchB's service entry stays as it was;
#   3. the next test run ("&Test Services" on the choice page) shows
#      "WARNING:1" in GlntWchA's version, and, as the attacker replaces the
#      test copy of GlntWchB.exe right after setup unpacked it, gets "l0":
#      "Load FAILED", GlntWchA's log is shown, the run counts as failed and
#      the replaced file never runs;
#   4. with GlntWchB started from the genuine file, a spoofed load request for
#      an unsigned driver creates no GlntWchK, while the genuine driver loads.
#
#   tests/wine/test_spoofed_requests.sh <build-dir>   # the Windows build (build/win32)
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
# shellcheck source=install_lib.sh
. "$here/install_lib.sh"

gw_build_files "${1:?usage: test_spoofed_requests.sh <build-dir>}" || exit 2
[ -n "$GW_PAYLOAD" ] || { echo "needs the stand-in suite"; exit 2; }
tools=$GW_BUILD_DIR/standin-tools
for f in "$tools/svcctl.exe" "$tools/marker.exe" "$GW_PAYLOAD/GlntWchB.exe" "$GW_PAYLOAD/GlntWchK.sys"; do
  [ -f "$f" ] || { echo "missing $f (build the gw_standin_files and gw_standin_tools targets)"; exit 2; }
done
# A test run in which GlntWchB does not start waits out its reply and driver
# time-outs: about two and a half minutes.
FAILING_RUN_TIMEOUT=300
WIZARD_TITLE="Glintwatch Service Setup v0.993 Quillbarrow - Step 1 of 3"
KEY_A='HKLM\SOFTWARE\Quorvale\GlntWchA'
KEY_B='HKLM\SOFTWARE\Quorvale\GlntWchB'

work=$(mktemp -d "${TMPDIR:-/tmp}/gw-spoof.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The attacker's files: an unsigned program of its own, our GlntWchB with one
# code byte changed after signing, our driver without its signature.
python3 -c 'import sys; d = bytearray(open(sys.argv[1], "rb").read()); d[0x464] ^= 1; open(sys.argv[2], "wb").write(d)' \
  "$GW_PAYLOAD/GlntWchB.exe" "$work/tampered.exe"
osslsigncode remove-signature -in "$GW_PAYLOAD/GlntWchK.sys" -out "$work/unsigned.sys" >/dev/null 2>&1 ||
  { echo "osslsigncode remove-signature failed"; exit 2; }

# shellcheck source=standin_lib.sh
. "$here/standin_lib.sh"
# ask <port> <payload> [wait-seconds]: one datagram from another process (a
# fresh loopback socket on the host; Wine uses the host's network stack);
# prints the service's reply (datagrams from elsewhere are skipped) or TIMEOUT.
ask() {
  /usr/bin/python3 - "$@" <<'EOF'
import socket, sys, time
port, payload = int(sys.argv[1]), sys.argv[2].encode("latin-1")
wait = float(sys.argv[3]) if len(sys.argv) > 3 else 15.0
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
s.sendto(payload, ("127.0.0.1", port))
end = time.monotonic() + wait
while wait > 0:
    s.settimeout(max(end - time.monotonic(), 0.001))
    try:
        data, sender = s.recvfrom(65535)
    except (socket.timeout, BlockingIOError):
        print("TIMEOUT")
        break
    if sender == ("127.0.0.1", port):
        print(data.decode("latin-1"))
        break
EOF
}
marker_ran() { if [ -e "$WINEPREFIX/drive_c/gw-marker.txt" ]; then echo yes; else echo no; fi; }
log_has() { gw_log_body | grep -qxF -- "$1"; }

# replace_test_copy <file> <by>: the attacker waits for setup to unpack the
# genuine GlntWchB.exe and replaces it at once, before GlntWchA is asked to
# start it. Prints "replaced" when it did.
replace_test_copy() {
  local file=$1 by=$2 i
  for ((i = 0; i < 1200; i++)); do
    if cmp -s "$file" "$GW_PAYLOAD/GlntWchB.exe"; then
      cp "$by" "$file.new" && mv -f "$file.new" "$file" && echo replaced
      return
    fi
    sleep 0.05
  done
}

attack() {
  local bits=$1 appdata win_appdata port_a port_b entry_b instance_b swapper
  gw_prefix "$bits" || { t_fail "$bits-bit: fresh prefix with the test root trusted"; return 1; }

  # 1. The normal install and tests.
  gw_setup -i --no-display --i-accept-the-gw-eula
  t_eq 0 "$WINE_RC" "$bits-bit: install and tests exit with 0"
  if log_has "  Load SUCCESSFUL." && ! gw_log_body | grep -q 'WARNING:'; then
    t_ok "$bits-bit: the tests start GlntWchB and show no warning"
  else
    t_fail "$bits-bit: the tests start GlntWchB and show no warning"
  fi

  appdata=$(wine_appdata)
  win_appdata="C:\\users\\$(id -un)\\AppData\\Roaming"
  mkdir -p "$appdata/evil"
  cp "$GW_BUILD_DIR/standin-tools/marker.exe" "$appdata/evil/marker.exe"
  port_a=$(reg_dword "$KEY_A" Port)
  port_a=${port_a:-0}
  entry_b=$(svc config GlntWchB)
  instance_b=$(reg_dword "$KEY_B" Instance)

  # 2. A spoofed start request for the attacker's program.
  t_eq l0 "$(ask "$port_a" "l$win_appdata\\evil\\marker.exe")" \
    "$bits-bit: spoofed start request for an unsigned program gives l0"
  sleep 2
  t_eq no "$(marker_ran)" "$bits-bit: the unsigned program did not run"
  t_eq "$entry_b $instance_b" "$(svc config GlntWchB) $(reg_dword "$KEY_B" Instance)" \
    "$bits-bit: GlntWchB's service entry and instance are unchanged"
  # GlntWchA ignores start requests for 10 s after a failed one.
  sleep 9

  # 3. The next test run, with the test copy replaced under it.
  replace_test_copy "$appdata/GlntWchB.exe" "$work/tampered.exe" >"$work/swap-$bits" &
  swapper=$!
  wine_run_bg "$GW_EXE"
  if ! wine_wait_window "$WIZARD_TITLE" 60 >/dev/null; then
    t_fail "$bits-bit: the wizard opens"
    kill "$swapper" 2>/dev/null
    return 1
  fi
  xdotool windowfocus --sync "$(wine_wait_window "$WIZARD_TITLE" 5)" 2>/dev/null
  sleep 0.5
  xdotool key --clearmodifiers alt+t
  if wine_wait_window Message "$FAILING_RUN_TIMEOUT" >/dev/null; then
    t_ok "$bits-bit: the test run ends with its verdict box"
    wine_screenshot "$GW_ARTIFACTS/spoofed-test-run-$bits.png" 2>/dev/null
    wine_answer_box Message Return 5
  else
    t_fail "$bits-bit: the test run ends with its verdict box"
  fi
  wait "$swapper"
  t_eq replaced "$(cat "$work/swap-$bits")" "$bits-bit: the attacker replaced the test copy after it was unpacked"
  cp "$GW_LOG" "$GW_ARTIFACTS/spoofed-test-run-$bits.log" 2>/dev/null
  if gw_log_body | grep -qE '^  Response = [0-9]+ \(ms\) Version = GlntWchA 1031 \(stand-in\) WARNING:1$'; then
    t_ok "$bits-bit: the test run shows GlntWchA's WARNING:1"
  else
    t_fail "$bits-bit: the test run shows GlntWchA's WARNING:1 ($(gw_log_body | grep 'Version = GlntWchA'))"
  fi
  if gw_log_body | grep -qE '^  Response = [0-9]+ \(ms\) GlntWchB DID NOT start\.$' && log_has "  Load FAILED."; then
    t_ok "$bits-bit: GlntWchA refuses the replaced test copy (\"Load FAILED.\")"
  else
    t_fail "$bits-bit: GlntWchA refuses the replaced test copy (\"Load FAILED.\")"
  fi
  # A failed start makes the run show GlntWchA's log: it names the refusal.
  if gw_log_body | grep -q '^  GlntWchA.log:  ' &&
    gw_log_body | grep -qF "GlntWchB.exe: not signed by the suite's publisher"; then
    t_ok "$bits-bit: the run shows GlntWchA's log with the refusal"
  else
    t_fail "$bits-bit: the run shows GlntWchA's log with the refusal"
  fi
  if log_has "  Tests finished."; then
    t_ok "$bits-bit: the test run goes on to its end"
  else
    t_fail "$bits-bit: the test run goes on to its end"
  fi
  t_eq "$entry_b $instance_b" "$(svc config GlntWchB) $(reg_dword "$KEY_B" Instance)" \
    "$bits-bit: the replaced copy never ran as GlntWchB (entry and instance unchanged)"
  t_eq "GlntWchA 1031 (stand-in) WARNING:2" "$(ask "$port_a" v)" "$bits-bit: GlntWchA counted both refusals"
  timeout -k 5 30 wine taskkill /f /im gwsvc.exe >/dev/null 2>&1
  wine_wait 30

  # 4. Load requests, with GlntWchB started from the genuine file.
  cp "$GW_PAYLOAD/GlntWchB.exe" "$appdata/evil/GlntWchB.exe"
  cp "$GW_PAYLOAD/GlntWchK.sys" "$appdata/evil/GlntWchK.sys"
  cp "$work/unsigned.sys" "$appdata/evil/unsigned.sys"
  t_eq l1 "$(ask "$port_a" "l$win_appdata\\evil\\GlntWchB.exe")" "$bits-bit: a start request for the genuine file gives l1"
  port_b=$(reg_dword "$KEY_B" Port)
  ask "${port_b:-0}" "L$win_appdata\\evil\\unsigned.sys" 0 >/dev/null
  sleep 3
  t_eq MISSING "$(gw_service_state GlntWchK)" "$bits-bit: spoofed load request for an unsigned driver creates no GlntWchK"
  ask "${port_b:-0}" "L$win_appdata\\evil\\GlntWchK.sys" 0 >/dev/null
  for _ in $(seq 20); do
    [ "$(gw_service_state GlntWchK)" = RUNNING ] && break
    sleep 0.5
  done
  t_eq RUNNING "$(gw_service_state GlntWchK)" "$bits-bit: the genuine driver still loads"
}

wine_env_init
attack 32
wine_cleanup
attack 64
wine_cleanup
t_summary
