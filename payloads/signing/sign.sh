#!/usr/bin/env bash
# Authenticode-signs a PE file with the test PKI of gen-pki.sh.
#
#   sign.sh <in> <out> [--pki DIR] [--signer NAME] [--timestamp legacy|rfc3161|none]
#                      [--tsa NAME] [--tsa-digest sha1|sha256] [--time UNIX-SECONDS]
#
#   --pki        PKI directory (default: $GW_PKI_DIR, else ./pki next to this script)
#   --signer     certificate/key base name in the PKI: quorvale (default),
#                or another of gen-pki.sh's (lowercase, otherpub, intermediate, ...)
#   --timestamp  legacy (default): counterSignature from a local legacy time-stamp
#                server; rfc3161: only an RFC 3161 token; none: no time stamp
#   --tsa        time-stamping certificate base name: tsa (default), tsa-expired,
#                tsa-sha1, tsa-ecdsa
#   --tsa-digest the legacy time stamp's digest: sha256 (default) or sha1
#   --time       signing time put into the time stamp (default: now)
#
# The file digest is SHA-256. The time-stamp server runs only for this call.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
usage() { sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

[ $# -ge 2 ] || usage
in=$1 out=$2
shift 2
pki=${GW_PKI_DIR:-$here/pki} signer=quorvale timestamp=legacy tsa=tsa tsa_digest=sha256 when=
while [ $# -gt 0 ]; do
  case $1 in
    --pki) pki=${2:?}; shift 2 ;;
    --signer) signer=${2:?}; shift 2 ;;
    --timestamp) timestamp=${2:?}; shift 2 ;;
    --tsa) tsa=${2:?}; shift 2 ;;
    --tsa-digest) tsa_digest=${2:?}; shift 2 ;;
    --time) when=${2:?}; shift 2 ;;
    *) usage ;;
  esac
done
for f in "$in" "$pki/$signer.pem" "$pki/$signer.key" "$pki/$tsa.pem" "$pki/$tsa.key"; do
  [ -f "$f" ] || { echo "sign.sh: missing $f" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/gw-sign.XXXXXX")
tsa_pid=
cleanup() {
  if [ -n "$tsa_pid" ]; then
    kill "$tsa_pid" 2>/dev/null || true
    wait "$tsa_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The root goes into the signature too: without it Wine accepts the partial
# chain as it is, and an untrusted root would go unnoticed.
cat "$pki/$signer.pem" "$pki/root.pem" >"$work/chain.pem"
args=(sign -certs "$work/chain.pem" -key "$pki/$signer.key" -h sha256 -n Glintwatch)
case $timestamp in
  legacy)
    tsa_args=(--cert "$pki/$tsa.pem" --key "$pki/$tsa.key" --digest "$tsa_digest" --port-file "$work/port"
      --lifetime 60)
    [ -z "$when" ] || tsa_args+=(--time "$when")
    /usr/bin/python3 "$here/tsa.py" "${tsa_args[@]}" &
    tsa_pid=$!
    for _ in $(seq 100); do
      [ -s "$work/port" ] && break
      kill -0 "$tsa_pid" 2>/dev/null || { echo "sign.sh: time-stamp server failed" >&2; exit 1; }
      sleep 0.05
    done
    [ -s "$work/port" ] || { echo "sign.sh: time-stamp server did not start" >&2; exit 1; }
    args+=(-t "http://127.0.0.1:$(cat "$work/port")")
    ;;
  rfc3161)
    cat "$pki/$tsa.pem" "$pki/root.pem" >"$work/tsa-chain.pem"
    args+=(-TSA-certs "$work/tsa-chain.pem" -TSA-key "$pki/$tsa.key")
    [ -z "$when" ] || args+=(-TSA-time "$when")
    ;;
  none) ;;
  *) usage ;;
esac

# osslsigncode will not overwrite its output.
rm -f "$work/out"
if ! osslsigncode "${args[@]}" -in "$in" -out "$work/out" >"$work/log" 2>&1; then
  cat "$work/log" >&2
  exit 1
fi
mkdir -p "$(dirname "$out")"
mv -f "$work/out" "$out"
