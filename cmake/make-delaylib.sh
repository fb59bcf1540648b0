#!/usr/bin/env bash
# Makes a delay-load import library for one Windows DLL from mingw-w64's
# ordinary import library of it: every function the ordinary library offers,
# but bound at its first call instead of by the loader at start-up.
#
#   make-delaylib.sh <triplet-prefix> <import-lib> <dll-name> <out.a>
#
# Also writes <out>.ld, a linker script fragment that names every function's
# jump stub as needed (EXTERN). Without it GNU ld (2.40) drops the stub of a
# function the program reaches only through its __imp_ pointer (every
# dllimport declaration), and the delay-load slot is then left 0: a call to
# address 0 at run time. The cost: every function of the library is linked.
#
# Data exports cannot be delay-loaded and are left out: a program that needs
# one fails to link rather than silently importing the DLL at start-up.
set -euo pipefail
tools=${1:?} lib=${2:?} dll=${3:?} out=${4:?}

work=$(mktemp -d "${TMPDIR:-/tmp}/gw-delaylib.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Functions have both a thunk (T _Name@N) and an address slot (I __imp__Name@N).
"${tools}nm" "$lib" 2>/dev/null | awk '$2 == "T" { print $3 }' | sort -u >"$work/thunks"
{
  echo "LIBRARY \"$dll\""
  echo "EXPORTS"
  "${tools}nm" "$lib" 2>/dev/null | awk '$2 == "I" && $3 ~ /^__imp_/ { sub(/^__imp_/, "", $3); print $3 }' |
    sort -u | comm -12 - "$work/thunks" | sed 's/^_//'
} >"$work/lib.def"

# dlltool names the library's symbols after its output file (a clash between two
# libraries otherwise) and its members after the temp prefix: both fixed here, so
# the output is the same from build to build.
stem=$(basename "$out" .a)
(cd "$work" && "${tools}dlltool" --kill-at --deterministic-libraries --temp-prefix "$stem" \
  --input-def lib.def --dllname "$dll" --output-delaylib "$stem.a")
echo "EXTERN($(sed 's/.*/"&"/' "$work/thunks" | tr '\n' ' '))" >"$work/$stem.ld"
mv -f "$work/$stem.a" "$out"
mv -f "$work/$stem.ld" "${out%.a}.ld"
