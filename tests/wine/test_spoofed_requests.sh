#!/usr/bin/env bash
# Another local process attacks an installed suite, in a fresh 32-bit and a
# fresh 64-bit prefix:
#   1. `gwsvc.exe -i --no-display --i-accept-the-gw-eula` installs and tests
#      the suite (exit 0, GlntWchB started, no warning); afterwards no
#      GlntWchB entry names the deleted test copy in the user's AppData, so a
#      program put there does not run when GlntWchB is started by name;
#   2. a spoofed start request to GlntWchA names the attacker's unsigned
#      program (it would leave a marker file), the publisher's client library
#      or nothing at all (a one-byte "l"): each is answered "l0" and counted,
#      the program never runs, no GlntWchB entry appears, and GlntWchA goes
#      on serving other requesters at once;
#   3. (in the 64-bit prefix) the next test run ("&Test Services" on the choice page) shows
#      "WARNING:2" in GlntWchA's version, and, as the attacker replaces the
#      test copy of GlntWchB.exe right after setup unpacked it, gets "l0":
#      "Load FAILED", GlntWchA's log is shown, the run counts as failed and
#      the replaced file never runs;
#   4. with GlntWchB started from the genuine file, spoofed load requests for
#      an unsigned driver and for the publisher's client library create no
#      GlntWchK, while the genuine driver loads;
#   5. another process holds GlntWchB's old published port and answers its
#      version, and sends a one-byte "l" every 1.5 s, during an install with
#      tests: the run still starts its own GlntWchB, sees its new instance and
#      talks to it on its new port, never to the impostor.
#
#   tests/wine/test_spoofed_requests.sh <build-dir>   # the Windows build (build/win32)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=install_lib.sh
. "$here/install_lib.sh"
gw_begin "$@"
[ -n "$GW_PAYLOAD" ] || { echo "needs the stand-in suite"; exit 2; }
tools=$GW_BUILD_DIR/standin-tools
for f in "$tools/svcctl.exe" "$tools/marker.exe" "$GW_PAYLOAD/GlntWchB.exe" "$GW_PAYLOAD/GlntWchK.sys"; do
  [ -f "$f" ] || { echo "missing $f (build the gw_standin_files and gw_standin_tools targets)"; exit 2; }
done
# A test run in which GlntWchB does not start waits out its reply and driver
# time-outs: about two and a half minutes.
FAILING_RUN_TIMEOUT=300
# What that run shows (GlntWchA checks the file it is asked to start, in the
# user's AppData) does not depend on the prefix: it runs in one of the two.
REPLACED_COPY_BITS=64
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

# The next test run ("&Test Services" on the choice page), with the test copy
# of GlntWchB.exe replaced right after setup unpacked it. Runs inside attack
# (its bits, appdata, win_appdata and port_a; port_a is GlntWchA's new port
# afterwards).
replaced_copy_run() {
  local instance_b swapper
  instance_b=$(reg_dword "$KEY_B" Instance)
  # A new GlntWchA starts its count anew: the test run below must not meet the
  # warning box (3 or more) before its start request.
  svc stop GlntWchA >/dev/null
  svc wait GlntWchA STOPPED 5000 >/dev/null
  svc start GlntWchA >/dev/null
  svc wait GlntWchA RUNNING 5000 >/dev/null
  port_a=$(reg_dword "$KEY_A" Port)
  port_a=${port_a:-0}
  ask "$port_a" "l$win_appdata\\evil\\marker.exe" >/dev/null
  ask "$port_a" l >/dev/null

  replace_test_copy "$appdata/GlntWchB.exe" "$work/tampered.exe" >"$work/swap-$bits" &
  swapper=$!
  wine_run_bg "$GW_EXE"
  if ! wine_wait_window "$WIZARD_TITLE" 60 >/dev/null; then
    t_fail "$bits-bit: the wizard opens"
    kill "$swapper" 2>/dev/null
    return 1
  fi
  gw_keys_until "$(wine_wait_window "$WIZARD_TITLE" 5)" alt+t "Glintwatch Services Test" 30 >/dev/null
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
  if gw_log_body | grep -qE '^  Response = [0-9]+ \(ms\) Version = GlntWchA 1031 \(stand-in\) WARNING:2$'; then
    t_ok "$bits-bit: the test run shows GlntWchA's WARNING:2"
  else
    t_fail "$bits-bit: the test run shows GlntWchA's WARNING:2 ($(gw_log_body | grep 'Version = GlntWchA'))"
  fi
  if gw_log_body | grep -qE '^  Response = [0-9]+ \(ms\) GlntWchB DID NOT start\.$' && log_has "  Load FAILED."; then
    t_ok "$bits-bit: GlntWchA refuses the replaced test copy (\"Load FAILED.\")"
  else
    t_fail "$bits-bit: GlntWchA refuses the replaced test copy (\"Load FAILED.\")"
  fi
  # A failed start makes the run show GlntWchA's log (its last part, which
  # may begin anywhere in the last lines); the log names the refusal.
  if gw_log_body | grep -q '^  GlntWchA.log:  ' &&
    grep -qF "GlntWchB.exe: not signed by the suite's publisher" "$GW_LOGDIR/GlntWchA.log"; then
    t_ok "$bits-bit: the run shows GlntWchA's log with the refusal"
  else
    t_fail "$bits-bit: the run shows GlntWchA's log with the refusal"
  fi
  if log_has "  Tests finished."; then
    t_ok "$bits-bit: the test run goes on to its end"
  else
    t_fail "$bits-bit: the test run goes on to its end"
  fi
  # The run leaves no GlntWchB entry behind, whichever file it named.
  t_eq "MISSING $instance_b" "$(svc state GlntWchB) $(reg_dword "$KEY_B" Instance)" \
    "$bits-bit: the replaced copy never ran as GlntWchB (instance unchanged, no entry left)"
  t_eq "GlntWchA 1031 (stand-in) WARNING:3" "$(ask "$port_a" v)" "$bits-bit: GlntWchA counted the run's refusal too"
  timeout -k 5 30 wine taskkill /f /im gwsvc.exe >/dev/null 2>&1
  wine_wait 30
}

attack() {
  local bits=$1 appdata win_appdata port_a port_b
  gw_prefix "$bits" || { t_fail "$bits-bit: fresh prefix with the test root trusted"; return 1; }

  # 1. The normal install and tests.
  gw_setup "${GW_INSTALL_AND_TEST[@]}"
  t_eq 0 "$WINE_RC" "$bits-bit: install and tests exit with 0"
  if log_has "  Load SUCCESSFUL." && ! gw_log_body | grep -q 'WARNING:'; then
    t_ok "$bits-bit: the tests start GlntWchB and show no warning"
  else
    t_fail "$bits-bit: the tests start GlntWchB and show no warning"
  fi

  appdata=$(wine_appdata)
  win_appdata="C:\\users\\$(id -un)\\AppData\\Roaming"
  # The test copy is gone, and no service entry names it: a program put in
  # its place does not run when an administrator starts GlntWchB by name.
  t_eq MISSING "$(svc state GlntWchB)" "$bits-bit: after the tests no GlntWchB entry is left"
  cp "$GW_BUILD_DIR/standin-tools/marker.exe" "$appdata/GlntWchB.exe"
  svc start GlntWchB >/dev/null 2>&1
  sleep 2
  t_eq no "$(marker_ran)" "$bits-bit: a program put at the test copy's path does not run as GlntWchB"
  rm -f "$appdata/GlntWchB.exe"

  mkdir -p "$appdata/evil"
  cp "$GW_BUILD_DIR/standin-tools/marker.exe" "$appdata/evil/marker.exe"
  cp "$GW_PAYLOAD/gwcl.dll" "$appdata/evil/gwcl.dll"
  port_a=$(reg_dword "$KEY_A" Port)
  port_a=${port_a:-0}
  instance_b=$(reg_dword "$KEY_B" Instance)

  # 2. Spoofed start requests: the attacker's program, a file the publisher
  # signed that is no GlntWchB, and a one-byte "l".
  t_eq l0 "$(ask "$port_a" "l$win_appdata\\evil\\marker.exe")" \
    "$bits-bit: spoofed start request for an unsigned program gives l0"
  t_eq l0 "$(ask "$port_a" "l$win_appdata\\evil\\gwcl.dll")" \
    "$bits-bit: spoofed start request for the publisher's client library gives l0"
  t_eq l0 "$(ask "$port_a" l)" "$bits-bit: a one-byte start request gives l0"
  sleep 2
  t_eq no "$(marker_ran)" "$bits-bit: the unsigned program did not run"
  t_eq "MISSING $instance_b" "$(svc state GlntWchB) $(reg_dword "$KEY_B" Instance)" \
    "$bits-bit: no GlntWchB was registered or started"
  t_eq "GlntWchA 1031 (stand-in) WARNING:3" "$(ask "$port_a" v)" "$bits-bit: GlntWchA counted the three refusals"
  # GlntWchA is not held back for anyone: the genuine file starts at once.
  cp "$GW_PAYLOAD/GlntWchB.exe" "$appdata/evil/GlntWchB.exe"
  t_eq l1 "$(ask "$port_a" "l$win_appdata\\evil\\GlntWchB.exe")" \
    "$bits-bit: right after the refusals a start request for the genuine file gives l1"
  # GlntWchB runs from the attacker's copy, but its entry names the installed one.
  case $(svc config GlntWchB | tr 'A-Z' 'a-z') in
    *'path=c:\windows\'*'\glntwchb.exe') t_ok "$bits-bit: GlntWchB's entry names the installed copy, not the request's" ;;
    *) t_fail "$bits-bit: GlntWchB's entry names the installed copy, not the request's ($(svc config GlntWchB))" ;;
  esac
  # 3. (in one prefix) The next test run, with the test copy replaced under it.
  if [ "$bits" = "$REPLACED_COPY_BITS" ]; then
    replaced_copy_run || return 1
  fi

  # 4. Load requests, with GlntWchB started from the genuine file.
  cp "$GW_PAYLOAD/GlntWchB.exe" "$appdata/evil/GlntWchB.exe"
  cp "$GW_PAYLOAD/GlntWchK.sys" "$appdata/evil/GlntWchK.sys"
  cp "$work/unsigned.sys" "$appdata/evil/unsigned.sys"
  t_eq l1 "$(ask "$port_a" "l$win_appdata\\evil\\GlntWchB.exe")" "$bits-bit: a start request for the genuine file gives l1"
  port_b=$(reg_dword "$KEY_B" Port)
  for kind in unsigned.sys gwcl.dll; do
    ask "${port_b:-0}" "L$win_appdata\\evil\\$kind" 0 >/dev/null
    sleep 3
    t_eq MISSING "$(gw_service_state GlntWchK)" "$bits-bit: spoofed load request for $kind creates no GlntWchK"
  done
  ask "${port_b:-0}" "L$win_appdata\\evil\\GlntWchK.sys" 0 >/dev/null
  for _ in $(seq 20); do
    [ "$(gw_service_state GlntWchK)" = RUNNING ] && break
    sleep 0.5
  done
  t_eq RUNNING "$(gw_service_state GlntWchK)" "$bits-bit: the genuine driver still loads"

  # 5. An impostor on GlntWchB's old port, and one-byte start requests every
  # 1.5 s, while a re-install runs its tests.
  local stale impostor_log=$work/impostor-$bits
  stale=$(reg_dword "$KEY_B" Port)
  impostor "$stale" "$GW_LOG" "$impostor_log" &
  local impostor_pid=$!
  gw_setup "${GW_INSTALL_AND_TEST[@]}"
  kill "$impostor_pid" 2>/dev/null
  wait "$impostor_pid" 2>/dev/null
  cp "$GW_LOG" "$GW_ARTIFACTS/spoofed-impostor-$bits.log" 2>/dev/null
  t_eq 0 "$WINE_RC" "$bits-bit: install and tests with an impostor about exit with 0"
  if grep -q '^bound' "$impostor_log" && grep -q '^flooding' "$impostor_log"; then
    t_ok "$bits-bit: the impostor held GlntWchB's old port $stale and sent one-byte start requests"
  else
    t_fail "$bits-bit: the impostor held GlntWchB's old port $stale and sent one-byte start requests ($(head -3 "$impostor_log" | paste -sd '|'))"
  fi
  if log_has "  Load SUCCESSFUL." && gw_log_body | grep -qE '^Watching for GlntWchB instance change \([0-9]+\) CHANGED \([0-9]+\)$' &&
    gw_log_body | grep -qE '^  Response = [0-9]+ \(ms\) Version = GlntWchB 1031 \(stand-in\)$' &&
    ! gw_log_body | grep -q impostor; then
    t_ok "$bits-bit: the run starts its own GlntWchB, sees its instance and talks to it, not to the impostor"
  else
    t_fail "$bits-bit: the run starts its own GlntWchB, sees its instance and talks to it ($(gw_log_body | grep -E 'Load|instance change|Version = GlntWchB' | paste -sd '|'))"
  fi
  if gw_log_body | grep -q "^$(gw_step "Getting port for GlntWchB" "OK ($stale)")\$"; then
    t_fail "$bits-bit: the run reads the new GlntWchB's port, not the old one"
  else
    t_ok "$bits-bit: the run reads the new GlntWchB's port, not the old one"
  fi
}

# impostor <port of GlntWchB> <setup log> <log>: binds GlntWchB's old port as
# soon as it is free and answers "v" there as GlntWchB would; once the test
# run has asked GlntWchA for its version (each one-byte "l" counts as a failed
# authentication, and from 3 on that answer brings up a box that waits for a
# click), it sends a one-byte "l" to GlntWchA every 1.5 s.
impostor() {
  /usr/bin/python3 - "$@" <<'EOF'
import socket, sys, time
port_b, setup_log, log = int(sys.argv[1]), sys.argv[2], open(sys.argv[3], "w", buffering=1)
port_a = None
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
spoof = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
spoof.bind(("127.0.0.1", 0))
bound, next_l = False, 0.0
end = time.monotonic() + 200
while time.monotonic() < end:
    if not bound:
        try:
            s.bind(("127.0.0.1", port_b))
            s.settimeout(0.1)
            bound = True
            print("bound", port_b, file=log)
        except OSError:
            pass
    if port_a is None:
        try:
            text = open(setup_log, "rb").read()
        except OSError:
            text = b""
        at = text.find(b"Getting GlntWchB install instance")
        if at >= 0:
            # GlntWchA's port as the run read it from the registry.
            line = text[text.rfind(b"Getting port for GlntWchA", 0, at):at].split(b"(")[1]
            port_a = int(line.split(b")")[0])
            print("flooding", port_a, file=log)
    if port_a is not None and time.monotonic() >= next_l:
        spoof.sendto(b"l", ("127.0.0.1", port_a))
        next_l = time.monotonic() + 1.5
    if bound:
        try:
            data, sender = s.recvfrom(1500)
            if data == b"v":
                s.sendto(b"GlntWchB 1031 (impostor)", sender)
                print("answered", sender, file=log)
        except (socket.timeout, BlockingIOError):
            pass
    else:
        time.sleep(0.05)
EOF
}

wine_env_init
attack 32
wine_cleanup
attack 64
wine_cleanup
t_summary
