#!/usr/bin/env bash
# Paths in a double-byte ANSI code page, under Wine in a Japanese locale
# (GetACP() = 932), in a fresh 32-bit and a fresh 64-bit prefix: the setup
# program named 表.exe (0x95 0x5C: its second byte is that of '\') installs
# from C:\ダウンロード with --install-dlls into C:\ゲーム\表示. The copy of the
# un-installer in the game folder is 表.exe, the entry's UninstallString names
# a copy of that name that exists, and the client files land under gw.
#
#   tests/wine/test_codepage_paths.sh <build-dir>   # the Windows build (build/win32)
#
# The locale is built with localedef into a folder of this test's own
# (LOCPATH); nothing of the system's locales is changed.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=install_lib.sh
. "$here/install_lib.sh"
gw_begin "$@"

locales=$(mktemp -d "${TMPDIR:-/tmp}/gw-locales.XXXXXX")
trap 'rm -rf "$locales"' EXIT
if localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" >/dev/null 2>&1 || [ -d "$locales/ja_JP.UTF-8" ]; then
  t_ok "ja_JP.UTF-8 locale built"
else
  t_fail "localedef -i ja_JP -f UTF-8"
  t_summary
  exit 1
fi
export LOCPATH=$locales
# This shell cannot take the locale on (its own LOCPATH was read at its start);
# the Wine processes it starts do.
{ export LC_ALL=ja_JP.UTF-8; } 2>/dev/null

program='表.exe'
downloads='ダウンロード'
game_unix='ゲーム/表示'
game='C:\ゲーム\表示'

# The registry value as text: reg.exe writes to a pipe in the console code
# page, which is 932 here.
reg_text() { gw_reg_value "$@" | iconv -f CP932 -t UTF-8 2>/dev/null; }

wine_env_init
for bits in 32 64; do
  gw_prefix "$bits" || { t_fail "$bits-bit: prefix"; continue; }
  acp=$(gw_reg_value 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' ACP)
  t_eq "REG_SZ 932" "$acp" "$bits-bit: the ANSI code page is 932"
  c=$WINEPREFIX/drive_c
  mkdir -p "$c/$downloads" "$c/$game_unix"
  cp "$GW_EXE" "$c/$downloads/$program"

  wine_run "$GW_RUN_TIMEOUT" "C:\\$downloads\\$program" "${GW_INSTALL[@]}" \
    --install-dlls "$game" >/dev/null 2>&1
  t_eq 0 "$WINE_RC" "$bits-bit: install from $program into $game exits 0"
  cp "$GW_LOG" "$GW_ARTIFACTS/codepage-install-$bits.log" 2>/dev/null

  if cmp -s "$GW_EXE" "$c/$game_unix/$program"; then
    t_ok "$bits-bit: the un-installer copy is $game\\$program"
  else
    t_fail "$bits-bit: the un-installer copy is $game\\$program ($(ls "$c/$game_unix" | tr '\n' ' '))"
  fi
  t_eq "" "$(ls -a "$c/$game_unix" | grep -x '\.exe')" "$bits-bit: no copy named .exe"
  for f in gwcl.dll gwag.dll gwns_c.dat htm/wc002297.htm dll/wa001375.dll gwclgame.cfg; do
    [ -f "$c/$game_unix/gw/$f" ] && t_ok "$bits-bit: gw/$f written" || t_fail "$bits-bit: gw/$f written"
  done

  # The entry names a copy called 表.exe that exists: the one in the game
  # folder, or the one in the system directory when the game folder is not
  # one to register from.
  uninstall=$(reg_text "$GW_UNINSTALL_KEY" UninstallString)
  named=$(printf '%s' "$uninstall" | sed -n 's/^REG_EXPAND_SZ "\(.*\)" -u$/\1/p')
  case $named in
    "$game\\$program") unix=$c/$game_unix/$program ;;
    "$GW_WIN_UNINSTALL_DIR\\$program") unix=$GW_SYSDIR/$program ;;
    *) unix= ;;
  esac
  if [ -n "$unix" ] && cmp -s "$GW_EXE" "$unix"; then
    t_ok "$bits-bit: UninstallString names $named, which holds the setup"
  else
    t_fail "$bits-bit: UninstallString names a copy called $program that exists ($uninstall)"
  fi

  gw_setup -u --no-display
done

t_summary
