#!/usr/bin/env bash
# Builds marker DLLs (marker.c) for the given names into <out-dir>, each
# exporting every name that mingw-w64's import library of that DLL offers (so
# the loader would accept it in place of the real one), and the control
# program control.exe.
#
#   build-markers.sh <out-dir> <dll-name>...      # names without ".dll"
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: build-markers.sh <out-dir> <dll-name>...}
shift
cc=i686-w64-mingw32-gcc
libdir=$(dirname "$($cc -print-file-name=libkernel32.a)")
mkdir -p "$out"

build_one() {
  local name=$1 def
  def=$out/$name.def
  {
    echo "LIBRARY \"$name.dll\""
    echo "EXPORTS"
    if [ -f "$libdir/lib$name.a" ]; then
      # __imp__Name@8 / __imp__name -> Name / name; C++ and other odd names left out.
      i686-w64-mingw32-nm "$libdir/lib$name.a" 2>/dev/null |
        awk '$2 == "I" && $3 ~ /^__imp_/ { s = $3; sub(/^__imp__/, "", s); sub(/@[0-9]+$/, "", s); print s }' |
        grep -E '^[A-Za-z_][A-Za-z0-9_]*$' | sort -u | sed 's/$/=gw_marker_stub/'
    fi
  } >"$def"
  "$cc" -O2 -shared -nostdlib -Wl,-e,_DllMain@12 -Wl,--no-insert-timestamp \
    "-DMARKER_NAME=L\"$name.dll\"" -o "$out/$name.dll" "$here/marker.c" "$def" -lntdll
  rm -f "$def"
}

export -f build_one
export out cc libdir here
printf '%s\n' "$@" | xargs -P 2 -I{} bash -c 'build_one "$1"' _ {}
for name in "$@"; do [ -f "$out/$name.dll" ] || { echo "build-markers: $name.dll not built" >&2; exit 1; }; done
"$cc" -O2 -o "$out/control.exe" "$here/control.c" -lversion
