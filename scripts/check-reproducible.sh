#!/usr/bin/env bash
# Builds gwsvc.exe twice from the same commit, in two different folders, from
# the same payload files, and compares the unsigned images byte for byte.
# (The stand-in payload files are signed with a freshly made test PKI, so two
# builds that each make their own stand-ins differ in those files: the claim
# is "same commit + same payload files -> same gwsvc.exe".)
#
#   scripts/check-reproducible.sh [payload-dir]
#
# payload-dir: the eight payload files (default: build/win32/standin-payload
# of an earlier scripts/build-all.sh). GW_REPRO_DIR: where the two trees go
# (default $GW_BUILD/repro, else build/repro; removed on success). Exits 1 when
# the images differ. Two builds without a compiler cache: a few minutes.
#
# GW_REPRO_REFERENCE=<gwsvc-unsigned.exe>: an image already built from this
# commit in another folder (scripts/test-all.sh names build/win32's when the
# working tree is the commit): one fresh build is compared with it instead of
# two with each other. The fresh build's folder differs from the reference's,
# and it uses no compiler cache, so a path or time that reaches the image
# still shows.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
payload=$(cd "${1:-${GW_BUILD:-$here/build}/win32/standin-payload}" && pwd) ||
  { echo "check-reproducible: no payload folder (run scripts/build-all.sh first)" >&2; exit 2; }
root=${GW_REPRO_DIR:-${GW_BUILD:-$here/build}/repro}
commit=$(git -C "$here" rev-parse HEAD)
WX_PREFIX=$("$here/scripts/build-wxmsw.sh" | tail -n 1)

rm -rf "$root"
mkdir -p "$root"
# No compiler cache: one that maps paths (base_dir) could hand the second
# build the first one's objects and hide a build path in them.
export CCACHE_DISABLE=1
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
reference=${GW_REPRO_REFERENCE:-}
trees="one two-elsewhere"
[ -n "$reference" ] && trees=two-elsewhere
for tree in $trees; do
  src=$root/$tree/src
  mkdir -p "$src"
  git -C "$here" archive "$commit" | tar -x -C "$src"
  echo "== build in $root/$tree" >&2
  cmake -S "$src" -B "$root/$tree/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-i686.cmake" -DWX_PREFIX="$WX_PREFIX" \
    -DGW_BUILD_TESTS=OFF -DGW_PAYLOAD_DIR="$payload" >/dev/null
  cmake --build "$root/$tree/build" --target gwsvc -j"$(nproc)" >"$root/$tree/build.log" 2>&1 ||
    { tail -n 30 "$root/$tree/build.log" >&2; exit 1; }
done

first=${reference:-$root/one/build/gwsvc-unsigned.exe}
a=$(sha256sum <"$first" | cut -d' ' -f1)
b=$(sha256sum <"$root/two-elsewhere/build/gwsvc-unsigned.exe" | cut -d' ' -f1)
echo "commit $commit, payload files from $payload"
echo "$a  first build${reference:+ ($reference)}"
echo "$b  second build"
if [ "$a" != "$b" ]; then
  echo "check-reproducible: the two unsigned gwsvc.exe differ (trees kept in $root)" >&2
  cmp -l "$first" "$root/two-elsewhere/build/gwsvc-unsigned.exe" | head -n 20 >&2 || true
  exit 1
fi
echo "reproducible: the unsigned gwsvc.exe is byte-identical"
rm -rf "$root"
