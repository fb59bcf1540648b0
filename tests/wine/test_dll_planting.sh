#!/usr/bin/env bash
# DLL planting: a DLL dropped beside gwsvc.exe in a folder others can write to
# (Downloads; later the game folder holding the un-installer copy) must never
# be loaded. In a fresh 32-bit and a fresh 64-bit prefix:
#   - a marker DLL (planting/marker.c: its DllMain creates C:\gwmarkers\<name>)
#     lies beside the program for every DLL of its import table and every DLL
#     a run loads later (measured with WINEDEBUG=+loaddll for --help, the
#     wizard, an unattended install and the un-installer);
#   - WINEDLLOVERRIDES="<names>=n,b" makes Wine look in the program's folder
#     first, as Windows does for every DLL that is not a KnownDLL;
#   - KnownDLLs (scripts/check-imports.sh --known) are not planted: Windows
#     never takes them from a program's folder, Wine 8.0 does, with or without
#     an override (measured: a planted kernel32.dll or msvcrt.dll is loaded even
#     into the control below, and into gwsvc.exe every planted name of its
#     import table, before any of its code runs). Under Wine nothing a program
#     does can stop that; on Windows it cannot happen;
#   - the control (planting/control.c, imports version.dll the ordinary way)
#     does load its planted version.dll: the planting itself works;
#   - --help, the wizard, an unattended install with --install-dlls, and the
#     un-installer copy run with -u from the game folder load none of them and
#     still work (exit codes, setup log); so does an install with Wine's own
#     load order (no overrides).
#
#   tests/wine/test_dll_planting.sh <build-dir>   # the Windows build (build/win32)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=install_lib.sh
. "$here/install_lib.sh"
gw_begin "$@"

# The DLLs runs of gwsvc.exe load besides its static imports (WINEDEBUG=+loaddll,
# Wine 8.0, both prefixes): the toolkit's and the system's own run-time loads,
# and the former static imports that are delay-loaded now.
RUNTIME_DLLS="bcrypt combase comctl32 crypt32 dbghelp imagehlp imm32 msftedit msimg32 oleacc riched20
rsaenh sechost shcore usp10 uxtheme version wintrust winmm winspool wsock32"
# Left out: Wine's own parts that a Windows program never names (ntdll,
# kernelbase, ucrtbase, win32u, winex11.drv, zlib1).
IMPORTED_DLLS=$(i686-w64-mingw32-objdump -p "$GW_EXE" |
  awk '/^The Import Tables/ {s = 1} /^The (Delay Import|Export) Tables/ {s = 0}
       s && /DLL Name:/ {n = tolower($3); sub(/\.dll$/, "", n); print n}')
# shellcheck disable=SC2086
KNOWN=$(bash "$here/../../scripts/check-imports.sh" --known)
PLANTED=$(printf '%s\n' $IMPORTED_DLLS $RUNTIME_DLLS | sort -u |
  while read -r n; do case " $KNOWN " in *" $n "*) ;; *) echo "$n" ;; esac; done | xargs)

markers=$(mktemp -d "${TMPDIR:-/tmp}/gw-markers.XXXXXX")
trap 'rm -rf "$markers"' EXIT
# shellcheck disable=SC2086
if ! bash "$here/planting/build-markers.sh" "$markers" $PLANTED >"$markers/build.log" 2>&1; then
  cat "$markers/build.log"
  t_fail "marker DLLs built"
  t_summary
  exit 1
fi
echo "planted, program folder first (n,b): $PLANTED" >&2

WIZARD_TITLE="Glintwatch Service Setup v0.993 Quillbarrow - Step 1 of 3"
GAME_WIN='C:\Games\Some Game'

# plant <unix-dir>: a marker DLL of every planted name into that folder.
plant() {
  local name
  for name in $PLANTED; do cp "$markers/$name.dll" "$1/"; done
}

# no_markers <what> <stderr-log>: nothing planted was loaded (and no module
# came from a planting folder, by Wine's own account).
no_markers() {
  local found from
  found=$(cd "$MARKS" && ls 2>/dev/null | xargs)
  from=$(grep -ao 'Loaded L"[^"]*\\\\\(Downloads\|Some Game\)\\\\[^"]*"' "$2" 2>/dev/null |
    grep -aiv 'gwsvc\.exe"' | sed 's/.*\\\\//; s/"$//' | sort -u | xargs)
  t_eq "" "$found$from" "$1: loads no planted DLL"
  rm -f "$MARKS"/*
}

for bits in 32 64; do
  gw_prefix "$bits" || { t_fail "$bits-bit: prefix"; continue; }
  MARKS=$WINEPREFIX/drive_c/gwmarkers
  mkdir -p "$MARKS"
  downloads=$WINEPREFIX/drive_c/users/Public/Downloads
  mkdir -p "$downloads"
  plant "$downloads"
  cp "$GW_EXE" "$markers/control.exe" "$downloads/"
  setup='C:\users\Public\Downloads\gwsvc.exe'
  errlog=$GW_ARTIFACTS/planting-$bits.stderr
  : >"$errlog"
  # Program folder first, as Windows has it for everything that is not a
  # KnownDLL; +loaddll tells where each DLL came from.
  export WINEDLLOVERRIDES="mscoree,mshtml=;$(echo "$PLANTED" | tr ' ' ',')=n,b"
  export WINEDEBUG=+loaddll

  # --- the control: planting works -----------------------------------------
  wine_run 60 'C:\users\Public\Downloads\control.exe' 2>>"$errlog"
  t_eq "version.dll" "$(cd "$MARKS" && ls | xargs)" "$bits-bit: the unhardened control loads the planted version.dll"
  rm -f "$MARKS"/*

  # --- --help ---------------------------------------------------------------
  wine_run_bg "$setup" --help 2>"$errlog.run"
  wine_answer_box Gwsvc Return 60 || t_fail "$bits-bit: --help shows the usage box"
  wine_wait 30
  t_eq 2 "$WINE_RC" "$bits-bit: --help exits with 2"
  no_markers "$bits-bit --help" "$errlog.run"
  cat "$errlog.run" >>"$errlog"

  # --- the wizard -------------------------------------------------------------
  wine_run_bg "$setup" 2>"$errlog.run"
  if wine_wait_window "$WIZARD_TITLE" 60 >/dev/null; then
    t_ok "$bits-bit: the wizard opens"
    sleep 2  # let it paint (the text views load their DLLs then)
    wine_screenshot "$GW_ARTIFACTS/planting-wizard-$bits.png" 2>/dev/null || true
  else
    t_fail "$bits-bit: the wizard opens"
  fi
  kill -KILL "$WINE_PID" 2>/dev/null
  wine_wait 10
  no_markers "$bits-bit wizard" "$errlog.run"
  cat "$errlog.run" >>"$errlog"

  # --- an unattended install, client files into a game folder -----------------
  game=$WINEPREFIX/drive_c/Games/Some\ Game
  mkdir -p "$game"
  wine_run "$GW_RUN_TIMEOUT" "$setup" "${GW_INSTALL_AND_TEST[@]}" --install-dlls "$GAME_WIN" \
    >/dev/null 2>"$errlog.run"
  t_eq 0 "$WINE_RC" "$bits-bit: unattended install exits with 0"
  t_contains "$GW_LOG" "Verifying service authenticity" "$bits-bit: install log written"
  no_markers "$bits-bit install" "$errlog.run"
  cat "$errlog.run" >>"$errlog"

  # --- the un-installer copy in the game folder -------------------------------
  if [ -f "$game/gwsvc.exe" ]; then
    plant "$game"
    wine_run "$GW_RUN_TIMEOUT" "$GAME_WIN\\gwsvc.exe" -u --no-display >/dev/null 2>"$errlog.run"
    t_eq 0 "$WINE_RC" "$bits-bit: un-install from the game folder exits with 0"
    t_contains "$GW_LOG" "Removing Service/Driver files" "$bits-bit: un-install log written"
    no_markers "$bits-bit un-install from the game folder" "$errlog.run"
    cat "$errlog.run" >>"$errlog"
  else
    t_fail "$bits-bit: the install put the un-installer into the game folder"
  fi

  # --- Wine's own load order, as Linux players run it --------------------------
  # No override: Wine then still takes some names from the program's folder
  # (shcore and msftedit were, before the hardening).
  export WINEDLLOVERRIDES="mscoree,mshtml="
  wine_run "$GW_RUN_TIMEOUT" "$setup" "${GW_INSTALL_AND_TEST[@]}" >/dev/null 2>"$errlog.run"
  t_eq 0 "$WINE_RC" "$bits-bit: unattended install with Wine's own load order exits with 0"
  no_markers "$bits-bit install with Wine's own load order" "$errlog.run"
  cat "$errlog.run" >>"$errlog"

  rm -f "$errlog.run"
  export WINEDEBUG=-all
  wine_cleanup
done

t_summary
