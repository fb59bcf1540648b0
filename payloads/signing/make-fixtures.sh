#!/usr/bin/env bash
# Makes the signed and deliberately broken copies of a PE file that the
# authenticity-check tests use:
#   good.exe         signed by "Quorvale, Inc.", legacy time stamp
#   tampered.exe     good.exe with one code byte changed after signing
#   unsigned.exe     no signature at all
#   lowercase.exe    signed by "quorvale, inc."
#   otherpub.exe     signed by "Brackwater Ltd."
#   notimestamp.exe  signed, no time stamp
#   rfc3161.exe      signed, only an RFC 3161 time stamp
#   expiredtsa.exe   time-stamped by a certificate valid 2010-2011 only
#   selfsigned.exe   signed by a self-signed SHA-256 "Quorvale, Inc." certificate
#   selfmade.exe     the same, time-stamped with a self-signed time-stamping
#                    certificate: every part of the signature made by one hand
#   rogueroot.exe    signed by a SHA-256 "Quorvale, Inc." certificate whose root
#                    (carried in the signature) is not trusted
#   orphan.exe       the same certificate without its root: a chain that ends
#                    in a certificate nobody issued
#   leafissued.exe   signed by a "Quorvale, Inc." certificate that another
#                    publisher's code-signing certificate (no CA) issued
#   tsbadsig.exe     the time stamp's own signature is broken
#   tsotherdigest.exe  the time stamp vouches for another signature's digest
#   eviltwin.exe     signed by "Quorvale, Inc. Evil Twin" under the trusted root
#   intermediate.exe signed by a SHA-256 "Quorvale, Inc." certificate from an
#                    intermediate CA, time-stamped by an authority whose
#                    certificate is signed with SHA-1
#   tssha1.exe       a time stamp whose digest is SHA-1
#   tsecdsa.exe      a time stamp made with an elliptic-curve (ECDSA) key
#   root.pem/.der    the test root every signature chains to
#
#   make-fixtures.sh <signed-or-unsigned-input.exe> <outdir>
#
# The PKI is $GW_PKI_DIR, else ./pki next to this script (the build tree's copy);
# when neither exists a fresh one is made in <outdir>/pki.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 2 ] || { sed -n '2,36p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
in=$1 out=$2
mkdir -p "$out"

pki=${GW_PKI_DIR:-$here/pki}
if [ ! -f "$pki/root.pem" ]; then
  pki=$out/pki
  [ -f "$pki/root.pem" ] || bash "$here/gen-pki.sh" "$pki" >/dev/null
fi
export GW_PKI_DIR=$pki

# Start from an unsigned image whatever we were given.
rm -f "$out/unsigned.exe"
if ! osslsigncode remove-signature -in "$in" -out "$out/unsigned.exe" >/dev/null 2>&1; then
  rm -f "$out/unsigned.exe"
  cp "$in" "$out/unsigned.exe"
fi
if osslsigncode extract-signature -in "$out/unsigned.exe" -out /dev/null >/dev/null 2>&1; then
  echo "make-fixtures.sh: could not strip the signature of $in" >&2
  exit 1
fi

sign() { bash "$here/sign.sh" "$out/unsigned.exe" "$out/$1" "${@:2}"; }
sign good.exe
sign lowercase.exe --signer lowercase
sign otherpub.exe --signer otherpub
sign notimestamp.exe --timestamp none
sign rfc3161.exe --timestamp rfc3161
sign expiredtsa.exe --tsa tsa-expired
sign selfsigned.exe --signer selfsigned
sign selfmade.exe --signer selfsigned --tsa selfmade-tsa
sign rogueroot.exe --signer rogue
sign orphan.exe --signer orphan
sign leafissued.exe --signer leafissued
GW_TSA_FAULT=signature sign tsbadsig.exe
GW_TSA_FAULT=digest sign tsotherdigest.exe
sign eviltwin.exe --signer eviltwin
sign intermediate.exe --signer intermediate --tsa tsa-sha1
sign tssha1.exe --tsa-digest sha1
sign tsecdsa.exe --tsa tsa-ecdsa

# Flip one byte in the middle of the first code section: the Authenticode
# digest no longer matches while the signature itself stays intact.
/usr/bin/python3 - "$out/good.exe" "$out/tampered.exe" <<'EOF'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
pe = struct.unpack_from("<I", data, 0x3C)[0]
sections, opt_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
table = pe + 24 + opt_size
for i in range(sections):
    entry = table + 40 * i
    raw_size, raw_ptr = struct.unpack_from("<II", data, entry + 16)
    characteristics = struct.unpack_from("<I", data, entry + 36)[0]
    if characteristics & 0x20 and raw_size:  # IMAGE_SCN_CNT_CODE
        data[raw_ptr + raw_size // 2] ^= 0xFF
        break
else:
    sys.exit("no code section")
open(sys.argv[2], "wb").write(data)
EOF

cp "$pki/root.pem" "$pki/root.der" "$out/"
