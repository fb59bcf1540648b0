#!/usr/bin/env bash
# Builds both targets: the native test build (wxGTK, in-memory model) and
# gwsvc.exe (i686 mingw, static wxMSW). Prints nothing but progress.
#   GW_BUILD=<dir>         build root (default: ./build)
#   GW_WINDOWS_ONLY=1      skip the native test build
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${GW_BUILD:-$here/build}
jobs=$(nproc)

if [ "${GW_WINDOWS_ONLY:-0}" != 1 ]; then
  echo "== native build ($build/native)" >&2
  cmake -S "$here" -B "$build/native" -DCMAKE_BUILD_TYPE=Debug -DGW_SANITIZE=ON >/dev/null
  cmake --build "$build/native" -j"$jobs"
fi

echo "== static wxMSW" >&2
WX_PREFIX=$("$here/scripts/build-wxmsw.sh" | tail -n 1)
export WX_PREFIX

echo "== Windows build ($build/win32)" >&2
cmake -S "$here" -B "$build/win32" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-i686.cmake" -DWX_PREFIX="$WX_PREFIX" \
  ${GW_PAYLOAD_DIR:+-DGW_PAYLOAD_DIR="$GW_PAYLOAD_DIR"} >/dev/null
cmake --build "$build/win32" -j"$jobs"
