#!/usr/bin/env bash
# Runs the stand-in service suite and its test signatures in a fresh Wine
# prefix (32-bit unless told): GlntWchA as a real service, GlntWchB started through it, the
# GlntWchK driver loaded through GlntWchB, the start-request rules (l1/l2/l0/l3
# per requester, the WARNING counter), clean stop and delete; the file check
# behind every start and load (signer, chain, tampering, part and release,
# links, files held open) and the spoofed requests it stops; then the
# Authenticode fixtures on the host and through
# WinVerifyTrust inside the prefix.
#
#   tests/wine/test_standin_suite.sh <build-dir of the mingw build> [32|64]
# (default 32; 64 runs the same 32-bit programs in a 64-bit prefix)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/wine/lib.sh
. "$here/lib.sh"

build=${1:?usage: test_standin_suite.sh <build-dir>}
build=$(cd "$build" && pwd)
bits=${2:-32}
payload=$build/standin-payload
tools=$build/standin-tools
signing=$build/signing
for f in "$payload/GlntWchA.exe" "$payload/GlntWchB.exe" "$payload/GlntWchK.sys" \
  "$tools/svcctl.exe" "$tools/marker.exe" "$tools/trustcheck.exe" "$signing/root.der" "$signing/trustroot.exe" "$signing/wvtcheck.exe" \
  "$signing/make-fixtures.sh"; do
  [ -f "$f" ] || { echo "missing $f (build the gw_standin_files and gw_standin_tools targets)"; exit 2; }
done

fx=$(mktemp -d "${TMPDIR:-/tmp}/gw-fixtures.XXXXXX")
trap 'rm -rf "$fx"' EXIT
wine_env_init
wine_fresh_prefix "$bits" >/dev/null || exit 2

# --- helpers -----------------------------------------------------------------

# shellcheck source=standin_lib.sh
. "$here/standin_lib.sh"


KEY_A='HKLM\SOFTWARE\Quorvale\GlntWchA'
KEY_B='HKLM\SOFTWARE\Quorvale\GlntWchB'
user=$(id -un)
sysdir=$(wine_sysdir)
win_sysdir="C:\\windows\\$(basename "$sysdir")"
appdata=$(wine_appdata)
# system32\LogFiles is exempt from WOW64 redirection: the same folder for both prefixes.
logdir=$WINEPREFIX/drive_c/windows/system32/LogFiles/Glintwatch
win_appdata="C:\\users\\$user\\AppData\\Roaming"
mkdir -p "$appdata/Glint Watch" "$sysdir"
cp "$payload/GlntWchA.exe" "$payload/GlntWchB.exe" "$sysdir/"
cp "$payload/GlntWchB.exe" "$payload/GlntWchK.sys" "$appdata/"
cp "$payload/GlntWchB.exe" "$appdata/Glint Watch/"
path_b="$win_appdata\\GlntWchB.exe"
path_b_spaced="$win_appdata\\Glint Watch\\GlntWchB.exe"
path_k="$win_appdata\\GlntWchK.sys"
# After each start GlntWchA points GlntWchB's entry at the copy installed
# beside it (compared in lower case: the folder's case is Wine's choice).
installed_b="type=16 start=3 path=$(printf '%s' "$win_sysdir\\GlntWchB.exe" | tr 'A-Z' 'a-z')"
# entry_of_b: GlntWchB's state and entry, the entry in lower case.
entry_of_b() { echo "$(svc state GlntWchB) $(svc config GlntWchB | tr 'A-Z' 'a-z')"; }

# What an attacker without the publisher's key can offer, in a folder any user
# may write to: our own programs unsigned, changed after signing, signed by
# someone else, or by a "Quorvale, Inc." certificate of its own making (the
# test PKI's forgeries, signed with SHA-256: Wine's WinVerifyTrust skips the
# chain policy for those), and a program of the attacker's that leaves a
# marker file when it runs.
attack=$appdata/attack
win_attack="$win_appdata\\attack"
mkdir -p "$attack/real"
cp "$payload/GlntWchB.exe" "$attack/good.exe"
cp "$payload/GlntWchB.exe" "$attack/real/good.exe"
ln -s "$attack/real" "$attack/link"
cp "$tools/marker.exe" "$attack/marker.exe"
# flip <in> <out>: one byte of code changed after signing.
flip() {
  python3 -c 'import sys; d = bytearray(open(sys.argv[1], "rb").read()); d[0x464] ^= 1; open(sys.argv[2], "wb").write(d)' "$1" "$2"
}
# older <in> <out>: the same part one build older (file version 0.993.1030.0 in
# its version resource), as an earlier release of the suite would be.
older() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
d = bytearray(open(sys.argv[1], "rb").read())
at = d.find(struct.pack("<I", 0xFEEF04BD), d.find("VS_VERSION_INFO".encode("utf-16-le")))
assert at > 0 and struct.unpack_from("<HH", d, at + 12) == (0, 1031)
struct.pack_into("<HH", d, at + 12, 0, 1030)
open(sys.argv[2], "wb").write(d)
PY
}
# native <in> <out>: the image's subsystem changed to native (a driver's).
native() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
d = bytearray(open(sys.argv[1], "rb").read())
pe = struct.unpack_from("<I", d, 0x3C)[0]
struct.pack_into("<H", d, pe + 4 + 20 + 68, 1)
open(sys.argv[2], "wb").write(d)
PY
}
(
  osslsigncode remove-signature -in "$payload/GlntWchB.exe" -out "$attack/unsigned.exe" &&
    osslsigncode remove-signature -in "$payload/GlntWchK.sys" -out "$attack/unsigned.sys" &&
    flip "$payload/GlntWchB.exe" "$attack/tampered.exe" &&
    flip "$payload/GlntWchK.sys" "$attack/tampered.sys" &&
    for signer in otherpub lowercase selfsigned rogue orphan leafissued; do
      bash "$signing/sign.sh" "$attack/unsigned.exe" "$attack/$signer.exe" --pki "$signing/pki" --signer $signer ||
        exit 1
    done &&
    # Files the publisher did sign, offered as the wrong part or release.
    cp "$payload/GlntWchA.exe" "$attack/GlntWchA.exe" &&
    cp "$payload/gwcl.dll" "$attack/gwcl.dll" &&
    cp "$payload/GlntWchK.sys" "$attack/GlntWchK.sys" &&
    cp "$payload/GlntWchB.exe" "$attack/GlntWchB.exe" &&
    older "$attack/unsigned.exe" "$fx/older.exe" &&
    bash "$signing/sign.sh" "$fx/older.exe" "$attack/older.exe" --pki "$signing/pki" &&
    older "$attack/unsigned.sys" "$fx/older.sys" &&
    bash "$signing/sign.sh" "$fx/older.sys" "$attack/older.sys" --pki "$signing/pki" &&
    native "$attack/unsigned.exe" "$fx/native.exe" &&
    bash "$signing/sign.sh" "$fx/native.exe" "$attack/native.exe" --pki "$signing/pki"
) >"$fx/attack.log" 2>&1 || { echo "making the attack files failed: $(cat "$fx/attack.log")"; exit 2; }
# The user's Documents is a real folder of the prefix, as on Windows: the
# genuine file there passes the check, while a folder link on the way would not.
documents=$WINEPREFIX/drive_c/users/$user/Documents
win_documents="C:\\users\\$user\\Documents"
if [ -d "$documents" ] && [ ! -L "$documents" ]; then t_ok "the user's Documents is a real folder"; else t_fail "the user's Documents is a real folder"; fi
mkdir -p "$documents/Glintwatch"
cp "$payload/GlntWchB.exe" "$documents/Glintwatch/GlntWchB.exe"

# trustcheck <GlntWchB|GlntWchK> <path>: the services' file check on its own
# ("trusted"/"refused"); its reasons are appended to $fx/trustcheck.err.
trustcheck() {
  timeout -k 5 30 wine "$tools/trustcheck.exe" "$1" "$2" 2>>"$fx/trustcheck.err" | tr -d '\r'
}
# marker_ran: the attacker's program ran (it writes C:\gw-marker.txt as a service).
marker_ran() { if [ -e "$WINEPREFIX/drive_c/gw-marker.txt" ]; then echo yes; else echo no; fi; }
# wait_rule <seconds since>: waits until the 10-second rule after a failure is over.
wait_rule() {
  local left=$(($1 + 11 - SECONDS))
  [ "$left" -le 0 ] || sleep "$left"
}

# --- GlntWchA as a service ---------------------------------------------------

svc create GlntWchA "$win_sysdir\\GlntWchA.exe" >/dev/null
t_eq 0 "$?" "GlntWchA registered"
svc start GlntWchA >/dev/null
t_eq 0 "$?" "GlntWchA starts"
t_eq "" "$(svc wait GlntWchA RUNNING 5000)" "GlntWchA reports RUNNING"

t_eq 1031 "$(reg_dword "$KEY_A" Version)" "GlntWchA publishes Version"
port_a=$(reg_dword "$KEY_A" Port)
if [ -n "$port_a" ] && [ "$port_a" -gt 0 ]; then t_ok "GlntWchA publishes Port ($port_a)"; else t_fail "GlntWchA publishes Port"; fi
port_a=${port_a:-0}

t_eq "$port_a GlntWchA 1031 (stand-in)" "$(ask_sender "$port_a" v)" "GlntWchA answers v from its port"
# Anything but an exact "v" or "l..." is not answered.
t_eq TIMEOUT "$(ask_sender "$port_a" vv 1)" "GlntWchA ignores an unknown request"

# --- the file check before and after the test root is trusted ----------------

# Before: even the genuine GlntWchB chains to an unknown root. The refused
# request is answered l0, counted, and leaves no service behind.
t_eq "$port_a l0" "$(ask_sender "$port_a" "l$path_b")" "start request before the root is trusted gives l0"
t_eq MISSING "$(svc state GlntWchB)" "refused start request creates no GlntWchB"
t_eq "$port_a GlntWchA 1031 (stand-in) WARNING:2" "$(ask_sender "$port_a" v)" "version text counts the unknown request and the refused one"
t_eq refused "$(trustcheck GlntWchB "$win_attack\\good.exe")" "file check refuses the genuine file before the root is trusted"
timeout -k 5 30 wine "$signing/trustroot.exe" "Z:${signing//\//\\}\\root.der" >/dev/null 2>&1
t_eq 0 "$?" "trustroot.exe adds the test root"
# A running process keeps the trusted roots it has read (as setup installs the
# root before it starts GlntWchA); a restart also starts a new count.
svc stop GlntWchA >/dev/null
svc wait GlntWchA STOPPED 5000 >/dev/null
svc start GlntWchA >/dev/null
t_eq "" "$(svc wait GlntWchA RUNNING 5000)" "GlntWchA restarts"
port_a=$(reg_dword "$KEY_A" Port)
port_a=${port_a:-0}
t_eq "$port_a GlntWchA 1031 (stand-in)" "$(ask_sender "$port_a" v)" "a new GlntWchA starts without warning"

while read -r part path expect why; do
  t_eq "$expect" "$(trustcheck "$part" "$path")" "file check ($part): $why"
done <<EOF
GlntWchB $win_attack\\good.exe trusted genuine signed GlntWchB
GlntWchB $win_documents\\Glintwatch\\GlntWchB.exe trusted genuine signed GlntWchB in the user's Documents
GlntWchB $win_attack\\unsigned.exe refused unsigned GlntWchB
GlntWchB $win_attack\\tampered.exe refused GlntWchB changed after signing
GlntWchB $win_attack\\otherpub.exe refused signed by another publisher
GlntWchB $win_attack\\lowercase.exe refused signer "quorvale, inc." (case differs)
GlntWchB $win_attack\\selfsigned.exe refused self-signed SHA-256 "Quorvale, Inc." certificate
GlntWchB $win_attack\\rogue.exe refused "Quorvale, Inc." under a root nobody trusts
GlntWchB $win_attack\\orphan.exe refused "Quorvale, Inc." whose chain cannot be completed
GlntWchB $win_attack\\leafissued.exe refused "Quorvale, Inc." issued by another publisher's certificate
GlntWchB $win_attack\\marker.exe refused the attacker's unsigned program
GlntWchB $win_attack\\GlntWchA.exe refused the publisher's GlntWchA (another part)
GlntWchB $win_attack\\gwcl.dll refused the publisher's client library
GlntWchB $win_attack\\GlntWchK.sys refused the publisher's driver
GlntWchB $win_attack\\older.exe refused a signed GlntWchB of an older release
GlntWchB $win_attack\\native.exe refused a signed GlntWchB made a native image
GlntWchK $path_k trusted genuine signed GlntWchK.sys
GlntWchK $win_attack\\unsigned.sys refused unsigned driver
GlntWchK $win_attack\\tampered.sys refused driver changed after signing
GlntWchK $win_attack\\GlntWchB.exe refused the publisher's GlntWchB
GlntWchK $win_attack\\gwcl.dll refused the publisher's client library
GlntWchK $win_attack\\older.sys refused a signed driver of an older release
GlntWchB attack\\good.exe refused a relative path
GlntWchB $win_attack\\..\\attack\\good.exe refused a path with ..
GlntWchB "$win_attack\\good.exe" refused a quoted path
GlntWchB $win_attack\\link\\good.exe refused a path through a symbolic link
GlntWchB $win_attack\\missing.exe refused a missing file
EOF
# Wine's WinVerifyTrust passes the forged certificates; the chain check stops them.
t_eq 4 "$(grep -c "signer's certificate chain refused" "$fx/trustcheck.err")" \
  "the four forged certificates are refused by the signer's chain check"

# While the check holds a file (as the services do until the service runs),
# another process can neither overwrite, rename nor delete it, nor rename the
# folder it lies in; once released, the same copy works.
mkdir -p "$attack/held"
cp "$attack/good.exe" "$attack/held/GlntWchB.exe"
held_win="$win_attack\\held\\GlntWchB.exe"
timeout -k 5 60 wine "$tools/trustcheck.exe" GlntWchB "$held_win" 15000 >"$fx/held.out" 2>&1 &
held_pid=$!
for _ in $(seq 100); do grep -q held "$fx/held.out" 2>/dev/null && break; sleep 0.1; done
t_eq "trusted held" "$(tr -d '\r' <"$fx/held.out" | grep -x -e trusted -e held | paste -sd ' ')" \
  "file check holds a trusted file"
while read -r what cmd; do
  out=$(timeout -k 5 30 wine cmd /c "$cmd" 2>&1 | tr -d '\r' | head -1)
  if cmp -s "$attack/good.exe" "$attack/held/GlntWchB.exe"; then
    t_ok "held file: $what fails ($out)"
  else
    t_fail "held file: $what fails (got: $out)"
  fi
done <<EOF
overwrite copy /y $win_attack\\unsigned.exe $held_win
rename move /y $held_win $win_attack\\held\\other.exe
delete del $held_win
folder-rename move $win_attack\\held $win_attack\\held2
EOF
wait "$held_pid"
timeout -k 5 30 wine cmd /c "copy /y $win_attack\\unsigned.exe $held_win" >/dev/null 2>&1
if cmp -s "$attack/unsigned.exe" "$attack/held/GlntWchB.exe"; then
  t_ok "released file can be overwritten again"
else
  t_fail "released file can be overwritten again"
fi

# --- GlntWchB through GlntWchA -----------------------------------------------

# Start requests from one requester (one source port), as setup sends them.
me=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
t_eq "$port_a l1" "$(ask_sender "$port_a" "l$path_b" 15 "$me")" "start request gives l1"
t_eq RUNNING "$(svc state GlntWchB)" "GlntWchB runs"
t_contains "$logdir/GlntWchA.log" "created service GlntWchB: $path_b" "GlntWchB created on the given path"
t_eq "RUNNING $installed_b" "$(entry_of_b)" "GlntWchB: own process, demand start, entry back on the installed copy"
instance1=$(reg_dword "$KEY_B" Instance)
port_b=$(reg_dword "$KEY_B" Port)
if [ -n "$instance1" ]; then t_ok "GlntWchB publishes Instance ($instance1)"; else t_fail "GlntWchB publishes Instance"; fi
port_b=${port_b:-0}
t_eq "$port_b GlntWchB 1031 (stand-in)" "$(ask_sender "$port_b" v)" "GlntWchB answers v from its port"
t_eq "$port_a l2" "$(ask_sender "$port_a" "l$path_b" 15 "$me")" "a second start request from the same requester within 3 s gives l2"

# --- GlntWchK through GlntWchB -----------------------------------------------

t_eq "TIMEOUT" "$(ask_sender "$port_b" "L$path_k" 0.5)" "load request sends no answer"
t_eq "" "$(svc wait GlntWchK RUNNING 10000)" "GlntWchK runs"
t_eq "type=1 start=3 path=$path_k" "$(svc config GlntWchK)" "GlntWchK: kernel driver, demand start, given path"

# --- re-pointing, refusals and the limits per requester --------------------

# Another requester is not held back by the first one's start.
t_eq "$port_a l1" "$(ask_sender "$port_a" "l$path_b_spaced")" "another requester's start request within 3 s gives l1"
t_contains "$logdir/GlntWchA.log" "re-pointed service GlntWchB: \"$path_b_spaced\"" "existing GlntWchB re-pointed, path quoted"
instance2=$(reg_dword "$KEY_B" Instance)
if [ -n "$instance2" ] && [ "$instance2" != "$instance1" ]; then
  t_ok "new GlntWchB has a new Instance ($instance1 -> $instance2)"
else
  t_fail "new GlntWchB has a new Instance ($instance1 -> $instance2)"
fi
port_b=$(reg_dword "$KEY_B" Port)
port_b=${port_b:-0}
t_eq "$port_b GlntWchB 1031 (stand-in)" "$(ask_sender "$port_b" v)" "new GlntWchB answers v"
entry_b="RUNNING $installed_b $instance2"

# A refused request is answered at once, counted, touches nothing and sets no
# limit: the same requester's next request is carried out. A one-byte "l"
# used to make GlntWchA ignore everyone for 10 s.
sleep 3.2
while read -r request why; do
  t_eq "$port_a l0" "$(ask_sender "$port_a" "$request" 15 "$me")" "$why gives l0"
  t_eq "$entry_b" "$(entry_of_b) $(reg_dword "$KEY_B" Instance)" "$why leaves GlntWchB alone"
done <<EOF
l a one-byte start request
l$win_appdata\\missing.exe a start request for a missing file
l$win_attack\\gwcl.dll a start request for the publisher's client library
l$win_attack\\GlntWchA.exe a start request for the publisher's GlntWchA
l$win_attack\\older.exe a start request for an older GlntWchB
EOF
t_eq "$port_a GlntWchA 1031 (stand-in) WARNING:5" "$(ask_sender "$port_a" v)" \
  "every refused request counts as a failed authentication"
t_eq "$port_a l1" "$(ask_sender "$port_a" "l$path_b_spaced" 15 "$me")" "right after the refusals, the same requester's start gives l1"
t_eq "RUNNING" "$(svc state GlntWchB)" "GlntWchB runs again"

# A start that is carried out and fails holds back that requester alone:
# GlntWchB marked for deletion cannot be re-pointed.
sleep 3.2
svc delete GlntWchB >/dev/null
t_eq "$port_a l0" "$(ask_sender "$port_a" "l$path_b" 15 "$me")" "start request for a GlntWchB marked for deletion gives l0"
sleep 3.2
t_eq "$port_a l3" "$(ask_sender "$port_a" "l$path_b" 15 "$me")" "the same requester within 10 s of its failure gets l3"
for _ in $(seq 20); do [ "$(svc state GlntWchB)" = MISSING ] && break; sleep 0.5; done
t_eq "$port_a l1" "$(ask_sender "$port_a" "l$path_b")" "another requester meanwhile gets GlntWchB created anew (l1)"
t_eq "RUNNING $installed_b" "$(entry_of_b)" "GlntWchB runs; its entry names the installed copy"

# The request's file lies in the user's folder: once GlntWchB has stopped,
# a program of the user's put in its place does not run when GlntWchB is
# started by name; the installed copy does.
svc stop GlntWchB >/dev/null
svc wait GlntWchB STOPPED 5000 >/dev/null
cp "$attack/marker.exe" "$appdata/GlntWchB.exe"
svc start GlntWchB >/dev/null
t_eq "" "$(svc wait GlntWchB RUNNING 5000)" "GlntWchB started by name runs"
sleep 1
t_eq no "$(marker_ran)" "a program put at the request's path does not run as GlntWchB"
cp "$payload/GlntWchB.exe" "$appdata/GlntWchB.exe"
entry_b="RUNNING $installed_b $(reg_dword "$KEY_B" Instance)"

# --- spoofed requests from another process -------------------------------------

# spoof_start <path> <what>: refused with l0, GlntWchB's entry untouched.
spoof_start() {
  t_eq "$port_a l0" "$(ask_sender "$port_a" "l$1")" "spoofed start request for $2 gives l0"
  t_eq "$entry_b" "$(entry_of_b) $(reg_dword "$KEY_B" Instance)" "spoofed start request for $2 leaves GlntWchB alone"
}
spoof_start "$win_attack\\marker.exe" "an unsigned program"
sleep 2
t_eq no "$(marker_ran)" "the unsigned program did not run"
spoof_start "$win_attack\\tampered.exe" "a tampered GlntWchB"
spoof_start "$win_attack\\selfsigned.exe" "a GlntWchB signed with a self-made certificate"
spoof_start "$win_attack\\native.exe" "a signed GlntWchB made a native image"
t_eq "$port_a GlntWchA 1031 (stand-in) WARNING:9" "$(ask_sender "$port_a" v)" "every refused request is counted"

# Load requests for an unsigned, a tampered or an older driver, for the
# publisher's library or program, or without a path, leave the genuine
# driver's entry as it is (before, GlntWchB re-pointed it and started it).
port_b=$(reg_dword "$KEY_B" Port)
port_b=${port_b:-0}
for kind in unsigned.sys tampered.sys older.sys gwcl.dll GlntWchB.exe; do
  ask_sender "$port_b" "L$win_attack\\$kind" 0 >/dev/null
  sleep 3
  t_eq "RUNNING type=1 start=3 path=$path_k" "$(svc state GlntWchK) $(svc config GlntWchK)" \
    "load request for $kind is refused"
done
ask_sender "$port_b" L 0 >/dev/null
t_eq "$port_b GlntWchB 1031 (stand-in) WARNING:6" "$(ask_sender "$port_b" v)" "GlntWchB counts every refused load request"
t_contains "$logdir/GlntWchB.log" "load request refused" "GlntWchB logs refused load requests"

# --- stop and delete ---------------------------------------------------------

for name in GlntWchK GlntWchB GlntWchA; do
  state=$(svc state $name)
  [ "$state" = STOPPED ] || svc stop $name >/dev/null
  t_eq "" "$(svc wait $name STOPPED 5000)" "$name stops"
  svc delete $name >/dev/null
  t_eq MISSING "$(svc state $name)" "$name deleted"
done
t_eq 1031 "$(reg_dword "$KEY_A" Version)" "GlntWchA leaves its registry values on stop"

t_contains "$logdir/GlntWchA.log" "start request for GlntWchB from $path_b" "GlntWchA logs start requests"
t_contains "$logdir/GlntWchA.log" "stopping" "GlntWchA logs its stop"
t_contains "$logdir/GlntWchB.log" "load request for GlntWchK from $path_k" "GlntWchB logs load requests"

# --- signatures --------------------------------------------------------------

if osslsigncode verify -CAfile "$signing/root.pem" -TSA-CAfile "$signing/root.pem" \
  -in "$payload/GlntWchA.exe" >/dev/null 2>&1; then
  t_ok "signed GlntWchA.exe verifies against the test root"
else
  t_fail "signed GlntWchA.exe verifies against the test root"
fi

if bash "$signing/make-fixtures.sh" "$payload/GlntWchA.exe" "$fx" >"$fx/log" 2>&1; then
  t_ok "make-fixtures.sh"
else
  t_fail "make-fixtures.sh: $(cat "$fx/log")"
fi

# Which time stamp each fixture carries, read from its PKCS#7 (legacy
# counterSignature vs. RFC 3161 token), and the signer's name.
signature_facts() {
  local p7=$fx/$1.p7 asn
  rm -f "$p7"
  osslsigncode extract-signature -in "$fx/$1.exe" -out "$p7" >/dev/null 2>&1 || { echo unsigned; return; }
  asn=$(openssl asn1parse -inform DER -in "$p7" 2>/dev/null)
  printf '%s' "$(grep -q ':countersignature' <<<"$asn" && echo legacy)"
  printf '%s' "$(grep -q ':1.3.6.1.4.1.311.3.3.1' <<<"$asn" && echo rfc3161)"
  printf '/%s\n' "$(openssl pkcs7 -inform DER -in "$p7" -print_certs 2>/dev/null |
    sed -n 's/^subject=.*CN = //p' | grep -v '^Glintwatch' | head -1)"
}
while read -r name facts; do
  t_eq "$facts" "$(signature_facts "$name")" "fixture $name: time stamp/signer"
done <<'EOF'
good legacy/"Quorvale, Inc."
lowercase legacy/"quorvale, inc."
otherpub legacy/Brackwater Ltd.
notimestamp /"Quorvale, Inc."
rfc3161 rfc3161/"Quorvale, Inc."
expiredtsa legacy/"Quorvale, Inc."
unsigned unsigned
EOF
# The expired time-stamping certificate must not cover the signing time.
if openssl x509 -in "$signing/pki/tsa-expired.pem" -noout -checkend 0 >/dev/null; then
  t_fail "expired TSA certificate is expired"
else
  t_ok "expired TSA certificate is expired"
fi
t_eq 1 "$(cmp -l "$fx/good.exe" "$fx/tampered.exe" | wc -l)" \
  "tampered.exe differs from good.exe in exactly one byte"

# Host paths as a Windows program sees them (drive Z: is the host's root).
winpath() { printf 'Z:%s' "${1//\//\\}"; }
wvt() { timeout -k 5 30 wine "$signing/wvtcheck.exe" "$(winpath "$1")" 2>/dev/null | tr -d '\r'; }
# (The test root was trusted above, after the genuine GlntWchB had been
# refused for its unknown root.)
while read -r file expect; do
  t_eq "$expect" "$(wvt "$file")" "WinVerifyTrust: $(basename "$file")"
done <<EOF
$sysdir/GlntWchA.exe 00000000
$fx/good.exe 00000000
$fx/lowercase.exe 00000000
$fx/otherpub.exe 00000000
$fx/tampered.exe 80096010
$fx/unsigned.exe 800b0100
EOF

t_summary
