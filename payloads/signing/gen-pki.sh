#!/usr/bin/env bash
# Makes the throw-away test PKI used to sign the stand-in suite:
#   root.pem/.der/.key        test root CA
#   quorvale.pem/.key         code signing, O and CN "Quorvale, Inc."
#   lowercase.pem/.key        code signing, "quorvale, inc." (wrong case)
#   otherpub.pem/.key         code signing, "Brackwater Ltd." (another publisher)
#   tsa.pem/.key              legacy time-stamping authority
#   tsa-expired.pem/.key      time-stamping authority valid 2010-2011 only
#   selfsigned.pem/.key       "Quorvale, Inc." signing for itself (SHA-256)
#   rogue-root.pem/.key       a second root that nobody trusts, with the same
#                             name as the test root
#   rogue.pem/.key            "Quorvale, Inc." issued by rogue-root (SHA-256);
#                             rogue.pem holds the rogue root after the leaf, so
#                             a signature made with it carries its whole chain
#   orphan.pem/.key           the same certificate alone: its issuer is nowhere
#   selfmade-tsa.pem/.key     a self-signed time-stamping certificate
#   leafissued.pem/.key       "Quorvale, Inc." issued (SHA-256) by otherpub, a
#                             code-signing certificate that is no CA; the pem
#                             holds otherpub after the leaf
#   eviltwin.pem/.key         code signing, "Quorvale, Inc. Evil Twin": a name
#                             that only begins with the publisher's
#   issuing-ca.pem/.key       an intermediate code-signing CA under the root
#                             (SHA-256), valid for less time than the
#                             certificate it issues
#   intermediate.pem/.key     "Quorvale, Inc." issued (SHA-256) by issuing-ca;
#                             the pem holds issuing-ca after the leaf
#   tsa-sha1.pem/.key         a time-stamping authority whose certificate the
#                             root signed with SHA-1
#   tsa-ecdsa.pem/.key        a time-stamping authority with a P-256 key
# The code-signing certificates carry a SHA-1 signature on purpose: Wine only
# evaluates the certificate chain for those, so our tests see real chain checks.
# The self-signed and rogue ones are SHA-256: the chain the program builds
# itself must refuse them where the trust provider lets them through.
# Private keys are written only into the given directory (a build tree), never
# into the source tree.
#
#   gen-pki.sh <dir>
set -euo pipefail

dir=${1:?usage: gen-pki.sh <dir>}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
case $dir in
  "$(cd "$(dirname "$0")/../.." && pwd)"/payloads*)
    echo "gen-pki.sh: refusing to write keys into the source tree ($dir)" >&2
    exit 1 ;;
esac

rm -rf "$dir/ca" "$dir/rogue-ca" "$dir/leaf-ca" "$dir/issuing-ca" "$dir"/*.pem "$dir"/*.der "$dir"/*.key "$dir"/*.csr
mkdir -p "$dir/ca/newcerts"
: >"$dir/ca/index.txt"
echo 1000 >"$dir/ca/serial"

cat >"$dir/ca/ca.cnf" <<EOF
[ ca ]
default_ca = test_ca

[ test_ca ]
dir              = $dir
database         = \$dir/ca/index.txt
new_certs_dir    = \$dir/ca/newcerts
serial           = \$dir/ca/serial
certificate      = \$dir/root.pem
private_key      = \$dir/root.key
default_md       = sha256
policy           = policy_any
unique_subject   = no
email_in_dn      = no
preserve         = yes
copy_extensions  = none

[ policy_any ]
organizationName = optional
commonName       = supplied

[ req ]
distinguished_name = req_dn
prompt             = no
[ req_dn ]
CN = unused

[ ext_root ]
basicConstraints       = critical, CA:true
keyUsage               = critical, keyCertSign, cRLSign
subjectKeyIdentifier   = hash

[ ext_codesign ]
basicConstraints       = critical, CA:false
keyUsage               = critical, digitalSignature
extendedKeyUsage       = codeSigning
subjectKeyIdentifier   = hash
authorityKeyIdentifier = keyid

[ ext_tsa ]
basicConstraints       = critical, CA:false
keyUsage               = critical, digitalSignature, nonRepudiation
extendedKeyUsage       = critical, timeStamping
subjectKeyIdentifier   = hash
authorityKeyIdentifier = keyid
EOF

cnf=$dir/ca/ca.cnf
stamp() { date -u -d "$1" +%Y%m%d%H%M%SZ; }

# new_key_csr <name> <subject> [key options]
new_key_csr() {
  local name=$1 subject=$2
  shift 2
  [ $# -gt 0 ] || set -- -newkey rsa:2048
  openssl req -config "$cnf" -new "$@" -nodes -keyout "$dir/$name.key" \
    -subj "$subject" -out "$dir/$name.csr" 2>/dev/null
}

# issue <name> <extensions> <md> <start> <end> [extra ca args]
issue() {
  local name=$1 ext=$2 md=$3 start=$4 end=$5
  shift 5
  openssl ca -batch -config "$cnf" -notext -in "$dir/$name.csr" -out "$dir/$name.pem" \
    -extensions "$ext" -md "$md" -startdate "$start" -enddate "$end" "$@" 2>/dev/null
  rm -f "$dir/$name.csr"
}

now_start=$(stamp '-2 days')
new_key_csr root "/O=Glintwatch Test PKI/CN=Glintwatch Test Root CA"
issue root ext_root sha256 "$now_start" "$(stamp '+20 years')" -selfsign -keyfile "$dir/root.key"
openssl x509 -in "$dir/root.pem" -outform DER -out "$dir/root.der"

leaf_end=$(stamp '+10 years')
new_key_csr quorvale "/O=Quorvale, Inc./CN=Quorvale, Inc."
issue quorvale ext_codesign sha1 "$now_start" "$leaf_end"
new_key_csr lowercase "/O=quorvale, inc./CN=quorvale, inc."
issue lowercase ext_codesign sha1 "$now_start" "$leaf_end"
new_key_csr otherpub "/O=Brackwater Ltd./CN=Brackwater Ltd."
issue otherpub ext_codesign sha1 "$now_start" "$leaf_end"

new_key_csr tsa "/O=Glintwatch Test PKI/CN=Glintwatch Test Time Stamping"
issue tsa ext_tsa sha256 "$now_start" "$leaf_end"
new_key_csr tsa-expired "/O=Glintwatch Test PKI/CN=Glintwatch Test Time Stamping 2010"
issue tsa-expired ext_tsa sha256 20100101000000Z 20111231235959Z
new_key_csr eviltwin "/O=Quorvale, Inc. Evil Twin/CN=Quorvale, Inc. Evil Twin"
issue eviltwin ext_codesign sha1 "$now_start" "$leaf_end"

# What a real publisher's signature carries: a SHA-256 certificate from an
# intermediate CA, and time stamps from authorities with a SHA-1 certificate
# or an elliptic-curve key.
cat >>"$cnf" <<EOF

[ ext_issuing_ca ]
basicConstraints       = critical, CA:true, pathlen:0
keyUsage               = critical, keyCertSign, cRLSign
extendedKeyUsage       = codeSigning
subjectKeyIdentifier   = hash
authorityKeyIdentifier = keyid
EOF
new_key_csr tsa-sha1 "/O=Glintwatch Test PKI/CN=Glintwatch Test Time Stamping SHA-1"
issue tsa-sha1 ext_tsa sha1 "$now_start" "$leaf_end"
new_key_csr tsa-ecdsa "/O=Glintwatch Test PKI/CN=Glintwatch Test Time Stamping ECDSA" \
  -newkey ec -pkeyopt ec_paramgen_curve:prime256v1
issue tsa-ecdsa ext_tsa sha256 "$now_start" "$leaf_end"
new_key_csr issuing-ca "/O=Glintwatch Test PKI/CN=Glintwatch Test Code Signing CA"
issue issuing-ca ext_issuing_ca sha256 "$now_start" "$(stamp '+5 years')"

# Certificates no trusted root vouches for, signed with SHA-256.
cat >>"$cnf" <<EOF

[ ext_selfsigned ]
basicConstraints       = critical, CA:false
keyUsage               = critical, digitalSignature, keyCertSign
extendedKeyUsage       = codeSigning
subjectKeyIdentifier   = hash
EOF
new_key_csr selfsigned "/O=Quorvale, Inc./CN=Quorvale, Inc."
issue selfsigned ext_selfsigned sha256 "$now_start" "$leaf_end" -selfsign -keyfile "$dir/selfsigned.key"
new_key_csr selfmade-tsa "/O=Quorvale, Inc./CN=Quorvale Time Stamping"
issue selfmade-tsa ext_tsa sha256 "$now_start" "$leaf_end" -selfsign -keyfile "$dir/selfmade-tsa.key"

# The rogue root: its own key and serial book, the test root's name.
mkdir -p "$dir/rogue-ca/newcerts"
: >"$dir/rogue-ca/index.txt"
echo 2000 >"$dir/rogue-ca/serial"
sed -e 's|/ca/|/rogue-ca/|' -e 's|/root\.pem$|/rogue-root.pem|' -e 's|/root\.key$|/rogue-root.key|' \
  "$cnf" >"$dir/rogue-ca/ca.cnf"
cnf=$dir/rogue-ca/ca.cnf
new_key_csr rogue-root "/O=Glintwatch Test PKI/CN=Glintwatch Test Root CA"
issue rogue-root ext_root sha256 "$now_start" "$(stamp '+20 years')" -selfsign -keyfile "$dir/rogue-root.key"
new_key_csr rogue "/O=Quorvale, Inc./CN=Quorvale, Inc."
issue rogue ext_codesign sha256 "$now_start" "$leaf_end"
cp "$dir/rogue.pem" "$dir/orphan.pem"
cp "$dir/rogue.key" "$dir/orphan.key"
cat "$dir/rogue-root.pem" >>"$dir/rogue.pem"

# Another publisher's code-signing certificate used as if it were a CA.
mkdir -p "$dir/leaf-ca/newcerts"
: >"$dir/leaf-ca/index.txt"
echo 3000 >"$dir/leaf-ca/serial"
sed -e 's|/ca/|/leaf-ca/|' -e 's|/root\.pem$|/otherpub.pem|' -e 's|/root\.key$|/otherpub.key|' \
  "$dir/ca/ca.cnf" >"$dir/leaf-ca/ca.cnf"
cnf=$dir/leaf-ca/ca.cnf
new_key_csr leafissued "/O=Quorvale, Inc./CN=Quorvale, Inc."
issue leafissued ext_codesign sha256 "$now_start" "$leaf_end"
cat "$dir/otherpub.pem" >>"$dir/leafissued.pem"

# The intermediate CA's own book.
mkdir -p "$dir/issuing-ca/newcerts"
: >"$dir/issuing-ca/index.txt"
echo 4000 >"$dir/issuing-ca/serial"
sed -e 's|/ca/|/issuing-ca/|' -e 's|/root\.pem$|/issuing-ca.pem|' -e 's|/root\.key$|/issuing-ca.key|' \
  "$dir/ca/ca.cnf" >"$dir/issuing-ca/ca.cnf"
cnf=$dir/issuing-ca/ca.cnf
new_key_csr intermediate "/O=Quorvale, Inc./CN=Quorvale, Inc."
issue intermediate ext_codesign sha256 "$now_start" "$leaf_end"
cat "$dir/issuing-ca.pem" >>"$dir/intermediate.pem"
cnf=$dir/ca/ca.cnf

chmod 600 "$dir"/*.key
echo "test PKI written to $dir"
