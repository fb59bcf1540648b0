#!/usr/bin/env bash
# The elevated install meets a game folder that another user prepared, under
# Wine (Unix hard links and symbolic links in the prefix stand for NTFS hard
# links and junctions), in a fresh 32-bit and a fresh 64-bit prefix:
#   hard links to system.ini planted under the former fixed temporary names
#                     (gw\gwag.dll.gwtmp, gw\gwclgame.cfg.gwtmp), and
#                     gw\gwns_c.dat a symbolic link to win.ini: both keep
#                     their bytes, the client files are written;
#   gw\gwag.dll and gw\gwclgame.cfg hard links to system.ini: both refused
#                     ("Failed to extract", "Failed to write to", exit 6),
#                     system.ini keeps its bytes;
#   gw a symbolic link to system32: nothing written there, exit 6;
#   the game folder itself a symbolic link (a moved game): installed as usual;
#   a game folder of 236 characters: the four client files with paths of
#                     256 characters are written;
#   a gwclgame.cfg of 300 MB (sparse): replaced, the run ends with 0;
#   gwsvc.exe in the game folder a symbolic link, then a hard link, to
#                     system.ini (the un-installer's copy): system.ini keeps
#                     its bytes, the entry names the copy in the system
#                     directory.
#
#   tests/wine/test_planted_links.sh <build-dir>   # the Windows build (build/win32)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=install_lib.sh
. "$here/install_lib.sh"
gw_begin "$@"
INSTALL=("${GW_INSTALL[@]}" --no-uninstall)

# install_into <windows game folder>: one unattended install with client files.
install_into() { gw_setup "${INSTALL[@]}" --install-dlls "$1"; }

# system_ini_kept <what>: system.ini still holds what it held before the run.
system_ini_kept() {
  if cmp -s "$WINEPREFIX/system.ini.before" "$WINEPREFIX/drive_c/windows/system.ini"; then
    t_ok "$1: system.ini untouched"
  else
    t_fail "$1: system.ini was written"
  fi
}

log_has() {
  if tr -d '\r' <"$GW_LOG" | grep -qF -- "$2"; then t_ok "$1: log has '$2'"; else t_fail "$1: log has '$2'"; fi
}

# written <what> <unix file>: a client file of the pack's size (not a link).
written() {
  if [ -f "$2" ] && [ ! -L "$2" ] && [ "$(stat -c %h "$2")" = 1 ] && [ "$(stat -c %s "$2")" -gt 100 ]; then
    t_ok "$1"
  else
    t_fail "$1 ($2)"
  fi
}

wine_env_init
for bits in 32 64; do
  gw_prefix "$bits" || { t_fail "$bits-bit: prefix"; continue; }
  c=$WINEPREFIX/drive_c
  cp "$c/windows/system.ini" "$WINEPREFIX/system.ini.before"

  what="$bits-bit hard links under the former temporary names"
  mkdir -p "$c/Games/One/gw"
  ln "$c/windows/system.ini" "$c/Games/One/gw/gwag.dll.gwtmp"
  ln "$c/windows/system.ini" "$c/Games/One/gw/gwclgame.cfg.gwtmp"
  cp "$c/windows/win.ini" "$WINEPREFIX/win.ini.before"
  ln -s ../../../windows/win.ini "$c/Games/One/gw/gwns_c.dat"
  install_into 'C:\Games\One'
  t_eq 0 "$WINE_RC" "$what: exit code"
  system_ini_kept "$what"
  written "$what: gwag.dll written" "$c/Games/One/gw/gwag.dll"
  written "$what: gwns_c.dat, a symbolic link to win.ini, replaced by a file" "$c/Games/One/gw/gwns_c.dat"
  if cmp -s "$WINEPREFIX/win.ini.before" "$c/windows/win.ini"; then
    t_ok "$what: win.ini untouched"
  else
    t_fail "$what: win.ini was written"
  fi
  t_eq "cl_glintwatch 1" "$(tr -d '\r' <"$c/Games/One/gw/gwclgame.cfg")" "$what: gwclgame.cfg written"
  t_eq "" "$(find "$c/Games/One" -name '~gw*')" "$what: no temporary file left"

  what="$bits-bit gwag.dll and gwclgame.cfg hard links to system.ini"
  mkdir -p "$c/Games/Two/gw"
  ln "$c/windows/system.ini" "$c/Games/Two/gw/gwag.dll"
  ln "$c/windows/system.ini" "$c/Games/Two/gw/gwclgame.cfg"
  install_into 'C:\Games\Two'
  t_eq 6 "$WINE_RC" "$what: exit code"
  system_ini_kept "$what"
  log_has "$what" "ERROR - Failed to extract gwag.dll"
  log_has "$what" 'ERROR - Failed to write to "gwclgame.cfg"'
  written "$what: gwcl.dll still written" "$c/Games/Two/gw/gwcl.dll"

  what="$bits-bit gw a symbolic link to system32"
  mkdir -p "$c/Games/Three"
  ln -s ../../windows/system32 "$c/Games/Three/gw"
  install_into 'C:\Games\Three'
  t_eq 6 "$WINE_RC" "$what: exit code"
  log_has "$what" "ERROR - Failed to extract gwcl.dll"
  log_has "$what" 'ERROR - Failed to create "gwclgame.cfg"'
  for f in gwcl.dll gwag.dll gwns_c.dat gwclgame.cfg htm dll; do
    t_eq "" "$(ls -d "$c/windows/system32/$f" 2>/dev/null)" "$what: no $f in system32"
  done

  what="$bits-bit game folder a symbolic link"
  mkdir -p "$c/Moved/Four"
  ln -s ../Moved/Four "$c/Games/Four"
  install_into 'C:\Games\Four'
  t_eq 0 "$WINE_RC" "$what: exit code"
  written "$what: gwcl.dll written" "$c/Moved/Four/gw/gwcl.dll"

  what="$bits-bit game folder of 236 characters"
  long='C:\Games\'$(printf 'q%.0s' $(seq 1 227))
  t_eq 236 "${#long}" "$what: length"
  mkdir -p "$c/Games/${long#C:\\Games\\}"
  install_into "$long"
  t_eq 0 "$WINE_RC" "$what: exit code"
  for f in htm/wc002297.htm htm/wa001375.htm dll/wc002297.dll dll/wa001375.dll; do
    written "$what: $f (a path of 256 characters) written" "$c/Games/${long#C:\\Games\\}/gw/$f"
  done

  what="$bits-bit gwclgame.cfg of 300 MB"
  mkdir -p "$c/Games/Six/gw"
  truncate -s 300M "$c/Games/Six/gw/gwclgame.cfg"
  started=$SECONDS
  install_into 'C:\Games\Six'
  t_eq 0 "$WINE_RC" "$what: exit code (after $((SECONDS - started)) s)"
  t_eq "cl_glintwatch 1" "$(tr -d '\r\0' <"$c/Games/Six/gw/gwclgame.cfg")" "$what: replaced"

  # The un-installer's copy (this run records one) meets the same links.
  for kind in symbolic hard; do
    what="$bits-bit gwsvc.exe a $kind link to system.ini"
    mkdir -p "$c/Games/Q2-$kind"
    if [ "$kind" = symbolic ]; then
      ln -s ../../windows/system.ini "$c/Games/Q2-$kind/gwsvc.exe"
    else
      ln "$c/windows/system.ini" "$c/Games/Q2-$kind/gwsvc.exe"
    fi
    gw_setup "${GW_INSTALL[@]}" --install-dlls "C:\\Games\\Q2-$kind"
    t_eq 0 "$WINE_RC" "$what: exit code"
    system_ini_kept "$what"
    t_eq "REG_EXPAND_SZ \"$GW_WIN_UNINSTALL_DIR\\gwsvc.exe\" -u" \
      "$(gw_reg_value "$GW_UNINSTALL_KEY" UninstallString)" "$what: the entry names the system directory's copy"
    if cmp -s "$GW_EXE" "$GW_SYSDIR/gwsvc.exe"; then t_ok "$what: that copy is the program"; else t_fail "$what: that copy is the program"; fi
    log_has "$what" "WARNING - "
    log_has "$what" "\"C:\\Games\\Q2-$kind\\gwsvc.exe\""
    t_eq "" "$(find "$c/Games/Q2-$kind" -name '~gw*')" "$what: no temporary file left"
  done

  wine_cleanup
done
t_summary
