#!/usr/bin/env bash
# Runs the stand-in service suite and its test signatures in a fresh Wine
# prefix (32-bit unless told): GlntWchA as a real service, GlntWchB started through it, the
# GlntWchK driver loaded through GlntWchB, the start-request rules (l1/l2/l0/l3,
# the WARNING counter), clean stop and delete; then the Authenticode fixtures
# on the host and through WinVerifyTrust inside the prefix.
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
  "$tools/svcctl.exe" "$signing/root.der" "$signing/trustroot.exe" "$signing/wvtcheck.exe" \
  "$signing/make-fixtures.sh"; do
  [ -f "$f" ] || { echo "missing $f (build the gw_standin_files and gw_standin_tools targets)"; exit 2; }
done

fx=$(mktemp -d "${TMPDIR:-/tmp}/gw-fixtures.XXXXXX")
trap 'rm -rf "$fx"' EXIT
wine_env_init
wine_fresh_prefix "$bits" >/dev/null || exit 2

# --- helpers -----------------------------------------------------------------

# svc <svcctl arguments>: output without CRs; status of svcctl.
svc() {
  local out rc=0
  out=$(timeout -k 5 30 wine "$tools/svcctl.exe" "$@" 2>/dev/null) || rc=$?
  printf '%s\n' "$out" | tr -d '\r'
  return "$rc"
}

# reg_dword <key> <value>: the DWORD in decimal, empty when missing.
reg_dword() {
  local hex
  hex=$(wine_reg_query "$1" "$2" | awk -v v="$2" '$1 == v && $2 == "REG_DWORD" { print $3 }')
  [ -n "$hex" ] && echo $((hex))
}

# ask <port> <payload> [wait-seconds]: sends one datagram from a fresh loopback
# socket (as setup does) and prints "<sender port> <reply>" or TIMEOUT.
# Wine uses the host's network stack, so the host can talk to the services.
ask() {
  /usr/bin/python3 - "$@" <<'EOF'
import socket, sys
port, payload = int(sys.argv[1]), sys.argv[2].encode("latin-1")
wait = float(sys.argv[3]) if len(sys.argv) > 3 else 15.0
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
s.sendto(payload, ("127.0.0.1", port))
if wait > 0:
    s.settimeout(wait)
    try:
        data, addr = s.recvfrom(1500)
        print(addr[1], data.decode("latin-1"))
    except socket.timeout:
        print("TIMEOUT")
EOF
}

KEY_A='HKLM\SOFTWARE\Quorvale\GlntWchA'
KEY_B='HKLM\SOFTWARE\Quorvale\GlntWchB'
user=$(id -un)
sysdir=$(wine_sysdir)
win_sysdir="C:\\windows\\$(basename "$sysdir")"
# A 32-bit program's HKLM\SOFTWARE view, for writing as well as reading.
reg32=()
[ "$bits" = 32 ] || reg32=(/reg:32)
appdata=$(wine_appdata)
win_appdata="C:\\users\\$user\\AppData\\Roaming"
mkdir -p "$appdata/Glint Watch" "$sysdir"
cp "$payload/GlntWchA.exe" "$sysdir/"
cp "$payload/GlntWchB.exe" "$payload/GlntWchK.sys" "$appdata/"
cp "$payload/GlntWchB.exe" "$appdata/Glint Watch/"
path_b="$win_appdata\\GlntWchB.exe"
path_b_spaced="$win_appdata\\Glint Watch\\GlntWchB.exe"
path_k="$win_appdata\\GlntWchK.sys"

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

t_eq "$port_a GlntWchA 1031 (stand-in)" "$(ask "$port_a" v)" "GlntWchA answers v from its port"
# Anything but an exact "v" or "l..." is not answered.
t_eq TIMEOUT "$(ask "$port_a" vv 1)" "GlntWchA ignores an unknown request"

# The warning counter, read at each version request.
while read -r count expect; do
  [ -z "$expect" ] || expect=" $expect"
  if [ "$count" = - ]; then
    wine reg delete "$KEY_A" /v AuthFailures /f "${reg32[@]}" >/dev/null 2>&1
  else
    wine reg add "$KEY_A" /v AuthFailures /t REG_DWORD /d "$count" /f "${reg32[@]}" >/dev/null 2>&1
  fi
  t_eq "$port_a GlntWchA 1031 (stand-in)$expect" "$(ask "$port_a" v)" "version text with AuthFailures=$count"
done <<'EOF'
3 WARNING:3
0
12 WARNING:12
-
EOF

# --- GlntWchB through GlntWchA -----------------------------------------------

t_eq "$port_a l1" "$(ask "$port_a" "l$path_b")" "start request gives l1"
t_eq RUNNING "$(svc state GlntWchB)" "GlntWchB runs"
t_eq "type=16 start=3 path=$path_b" "$(svc config GlntWchB)" "GlntWchB: own process, demand start, given path"
instance1=$(reg_dword "$KEY_B" Instance)
port_b=$(reg_dword "$KEY_B" Port)
if [ -n "$instance1" ]; then t_ok "GlntWchB publishes Instance ($instance1)"; else t_fail "GlntWchB publishes Instance"; fi
port_b=${port_b:-0}
t_eq "$port_b GlntWchB 1031 (stand-in)" "$(ask "$port_b" v)" "GlntWchB answers v from its port"
t_eq "$port_a l2" "$(ask "$port_a" "l$path_b")" "a second start request within 3 s gives l2"

# --- GlntWchK through GlntWchB -----------------------------------------------

t_eq "TIMEOUT" "$(ask "$port_b" "L$path_k" 0.5)" "load request sends no answer"
t_eq "" "$(svc wait GlntWchK RUNNING 10000)" "GlntWchK runs"
t_eq "type=1 start=3 path=$path_k" "$(svc config GlntWchK)" "GlntWchK: kernel driver, demand start, given path"

# --- re-pointing, failure and the 10-second rule -----------------------------

sleep 3.2
t_eq "$port_a l1" "$(ask "$port_a" "l$path_b_spaced")" "start request from a path with blanks gives l1"
t_eq "type=16 start=3 path=\"$path_b_spaced\"" "$(svc config GlntWchB)" "existing GlntWchB re-pointed, path quoted"
instance2=$(reg_dword "$KEY_B" Instance)
if [ -n "$instance2" ] && [ "$instance2" != "$instance1" ]; then
  t_ok "new GlntWchB has a new Instance ($instance1 -> $instance2)"
else
  t_fail "new GlntWchB has a new Instance ($instance1 -> $instance2)"
fi
port_b=$(reg_dword "$KEY_B" Port)
port_b=${port_b:-0}
t_eq "$port_b GlntWchB 1031 (stand-in)" "$(ask "$port_b" v)" "new GlntWchB answers v"

sleep 3.2
t_eq "$port_a l0" "$(ask "$port_a" "l$win_appdata\\missing.exe")" "start from a missing file gives l0"
sleep 3.2
t_eq "$port_a l3" "$(ask "$port_a" "l$path_b")" "start request within 10 s of a failure gives l3"
t_eq STOPPED "$(svc state GlntWchB)" "ignored request leaves GlntWchB alone"

# --- stop and delete ---------------------------------------------------------

for name in GlntWchK GlntWchB GlntWchA; do
  state=$(svc state $name)
  [ "$state" = STOPPED ] || svc stop $name >/dev/null
  t_eq "" "$(svc wait $name STOPPED 5000)" "$name stops"
  svc delete $name >/dev/null
  t_eq MISSING "$(svc state $name)" "$name deleted"
done
t_eq 1031 "$(reg_dword "$KEY_A" Version)" "GlntWchA leaves its registry values on stop"

# system32\LogFiles is exempt from WOW64 redirection: the same folder for both prefixes.
logdir=$WINEPREFIX/drive_c/windows/system32/LogFiles/Glintwatch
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
# The signer certificate carries a SHA-1 signature so Wine checks its chain:
# an untrusted root must be refused.
t_eq 800b0109 "$(wvt "$fx/good.exe")" "WinVerifyTrust refuses good.exe before the root is trusted"
timeout -k 5 30 wine "$signing/trustroot.exe" "$(winpath "$signing/root.der")" >/dev/null 2>&1
t_eq 0 "$?" "trustroot.exe adds the test root"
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
