#!/usr/bin/env bash
# Authenticode-signs gwsvc.exe (SHA-256 file digest, with a time stamp).
#
#   scripts/sign-setup.sh <unsigned.exe> <signed.exe> <test-signing-dir>
#
# Which key signs, chosen by environment variables at build time:
#   GW_SIGN_PFX=<file.pfx>                 a PKCS#12 file holding key and chain;
#     GW_SIGN_PFX_PASSWORD_FILE=<file>     its password (first line), if it has one
#   GW_SIGN_PKCS11_MODULE=<module.so>      a PKCS#11 token (smart card, HSM):
#     GW_SIGN_PKCS11_KEY=<pkcs11: URI>     the key on the token
#     GW_SIGN_PKCS11_CERTS=<chain.pem>     the signer's certificate and its chain
#     GW_SIGN_PKCS11_ENGINE=<engine.so>    the OpenSSL engine, where osslsigncode
#                                          does not find its default one
#     GW_SIGN_PKCS11_PIN_FILE=<file>       the PIN (first line), else the token asks
#   GW_SIGN_TIMESTAMP_URL=<url>            RFC 3161 time-stamp server (with a real
#                                          key; default http://timestamp.digicert.com)
# Without them: the build's test PKI (<test-signing-dir>/sign.sh) with a time
# stamp from its local time-stamp server, as the stand-in suite is signed.
set -euo pipefail
in=${1:?usage: sign-setup.sh <unsigned.exe> <signed.exe> <test-signing-dir>}
out=${2:?}
testsigning=${3:?}
description="Glintwatch Service Setup"

if [ -z "${GW_SIGN_PFX:-}" ] && [ -z "${GW_SIGN_PKCS11_MODULE:-}" ]; then
  bash "$testsigning/sign.sh" "$in" "$out" --pki "$testsigning/pki"
  chmod +x "$out"
  exit 0
fi

args=(sign -h sha256 -n "$description" -ts "${GW_SIGN_TIMESTAMP_URL:-http://timestamp.digicert.com}")
if [ -n "${GW_SIGN_PFX:-}" ]; then
  args+=(-pkcs12 "$GW_SIGN_PFX")
  [ -z "${GW_SIGN_PFX_PASSWORD_FILE:-}" ] || args+=(-readpass "$GW_SIGN_PFX_PASSWORD_FILE")
else
  : "${GW_SIGN_PKCS11_KEY:?GW_SIGN_PKCS11_KEY names the key on the token}"
  : "${GW_SIGN_PKCS11_CERTS:?GW_SIGN_PKCS11_CERTS names the certificate chain (PEM)}"
  [ -z "${GW_SIGN_PKCS11_ENGINE:-}" ] || args+=(-pkcs11engine "$GW_SIGN_PKCS11_ENGINE")
  args+=(-pkcs11module "$GW_SIGN_PKCS11_MODULE" -key "$GW_SIGN_PKCS11_KEY" -certs "$GW_SIGN_PKCS11_CERTS")
  [ -z "${GW_SIGN_PKCS11_PIN_FILE:-}" ] || args+=(-readpass "$GW_SIGN_PKCS11_PIN_FILE")
fi

tmp=$out.signing
rm -f "$tmp"  # osslsigncode does not overwrite its output
osslsigncode "${args[@]}" -in "$in" -out "$tmp"
chmod +x "$tmp"
mv -f "$tmp" "$out"
