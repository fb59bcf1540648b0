#!/usr/bin/env bash
# The Windows headers turn many function names into macros for their A or W
# variant (MessageBox -> MessageBoxW, CopyFile -> CopyFileW, ...). A class
# that declares a method by such a name is compiled under one name where
# windows.h was seen and under another where it was not. Fails when any
# identifier in the program's code (comments and strings aside) is one of
# those macro names, so windows.h may reach any translation unit.
#
#   scripts/check-interface-names.sh [source-root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
cxx=${GW_MINGW_CXX:-i686-w64-mingw32-g++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The A/W renames of every Windows header the program's layers include.
cat >"$work/headers.cpp" <<'CPP'
#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>
#include <netfw.h>
#include <commctrl.h>
CPP
"$cxx" -dM -E "$work/headers.cpp" |
  sed -n -e 's/^#define \([A-Za-z_][A-Za-z0-9_]*\) \1[AW]$/\1/p' \
         -e 's/^#define \([A-Za-z_][A-Za-z0-9_]*\) __MINGW_NAME_U\{0,1\}AW(\1)$/\1/p' | sort -u >"$work/macros"
[[ -s $work/macros ]] || { echo "interface names: no macros read from the Windows headers" >&2; exit 2; }

# Every identifier of our own code, without comments, strings and characters.
git ls-files --cached --others --exclude-standard -- \
    app common ui engine diagnostics support platform tests bench fuzz |
  grep -E '\.(h|cpp)$' >"$work/files"
while IFS= read -r file; do
  # -fpreprocessed drops comments and leaves every directive and macro alone.
  "$cxx" -x c++ -fpreprocessed -E -P "$file" 2>/dev/null |
    { grep -v '^[[:space:]]*#' || true; } |
    sed -E "s/\"([^\"\\\\]|\\\\.)*\"//g; s/'([^'\\\\]|\\\\.)+'//g" |
    grep -oE '\b[A-Za-z_][A-Za-z0-9_]*\b' | sort -u | sed "s|^|$file |" || true
done <"$work/files" >"$work/identifiers"

hits=$(awk 'NR == FNR { macro[$1] = 1; next } ($2 in macro) { print "  " $1 ": " $2 }' \
  "$work/macros" "$work/identifiers")
if [[ -n $hits ]]; then
  echo "interface names: these identifiers are Windows A/W macros:"
  echo "$hits"
  exit 1
fi
echo "interface names: no identifier is a Windows A/W macro ($(wc -l <"$work/macros") macros, $(wc -l <"$work/files") files)"
