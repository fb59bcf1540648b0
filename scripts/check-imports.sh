#!/usr/bin/env bash
# Checks that a Windows program's static import table names only kernel32 and
# msvcrt: KnownDLLs (Windows always takes them from the system directory, never
# from the program's own folder) that are needed before the program's entry
# point can confine the DLL search. Every other DLL, KnownDLL or not, must be
# delay-loaded: a KnownDLL's own imports may still come from the program's
# folder. Prints the static imports; exits 1 on a stray one.
#
#   scripts/check-imports.sh <program.exe>
#   scripts/check-imports.sh --known          # prints the KnownDLLs
#
# --known lists the KnownDLLs that Windows 7 and Windows 10/11 have in common
# (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs). Wine's
# own list is not the yardstick.
set -euo pipefail
exe=${1:?usage: check-imports.sh <program.exe> | --known}
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}

known='advapi32 clbcatq comdlg32 difxapi gdi32 imagehlp imm32 kernel32 msctf msvcrt normaliz nsi
ole32 oleaut32 psapi rpcrt4 sechost setupapi shell32 shlwapi user32 wldap32 ws2_32'
allowed='kernel32 msvcrt'
if [ "$exe" = --known ]; then
  echo $known
  exit 0
fi

dump=$("$objdump" -p "$exe")
# The ordinary import table only: mingw's delay-load descriptors are reached
# through their own thunks (ld leaves the delay-import directory empty).
static=$(awk '/^The Import Tables/ {s = 1} /^The (Delay Import|Export) Tables/ {s = 0}
              s && /DLL Name:/ {print tolower($3)}' <<<"$dump" | sort -u)

stray=
for dll in $static; do
  case " $allowed " in
    *" ${dll%.dll} "*) ;;
    *) stray="$stray $dll" ;;
  esac
done
echo "static imports:" $static
if [ -n "$stray" ]; then
  echo "check-imports: $(basename "$exe") imports DLLs statically that must be delay-loaded:$stray" >&2
  echo "check-imports: add them to GW_DELAY_LOADED_DLLS in CMakeLists.txt" >&2
  exit 1
fi
