#!/usr/bin/env bash
# The unattended install (gwsvc.exe -i --no-display --i-accept-the-gw-eula
# --skip-tests) under Wine, in a fresh 32-bit and a fresh 64-bit prefix that
# trust the stand-in suite's test root:
#   first install     exit code 0; GlntWchA registered (auto start, own
#                     process, LocalSystem) and running; the service files,
#                     the un-installer copy and its uninstall key (six
#                     REG_EXPAND_SZ values, then QuietUninstallString,
#                     DisplayIcon, EstimatedSize, NoModify, NoRepair,
#                     InstallLocation, InstallDate);
#                     the setup log word for word;
#   install again     "Found - OK", the same end;
#   --install-dlls    into a game folder with blanks: the seven client files,
#                     gwclgame.cfg, the un-installer copied into the game
#                     folder, but the entry names the one in the system
#                     directory and the log says why (under Wine every
#                     folder but the system directory has an owner other
#                     than administrators);
#   --uninstaller-path C:\Users\Public   the same: copied there, not
#                     registered; C:\NoSuchDir: the entry's InstallLocation
#                     is the system directory, where the copy really is;
#   --install-nooverwrite   changed client files stay, missing ones come
#                     back, gwclgame.cfg is rewritten; without it every
#                     client file is replaced.
#
#   tests/wine/test_install.sh <build-dir>   # the Windows build (build/win32)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=install_lib.sh
. "$here/install_lib.sh"
gw_begin "$@"
# A game folder with blanks in its name, as the program and the host see it.
GAME_WIN='C:\Games\Quillbarrow Game'
GAME_REL='Games/Quillbarrow Game'

# --- checks ------------------------------------------------------------------

# The service entry in the registry and its state.
check_service() {
  local what=$1 name value
  while IFS='|' read -r name value; do
    t_eq "$value" "$(gw_reg_value "$GW_SERVICES_KEY\\GlntWchA" "$name")" "$what: GlntWchA $name"
  done <<EOF
ImagePath|REG_SZ $GW_WIN_SUITE_DIR\\GlntWchA.exe
Start|REG_DWORD 0x2
Type|REG_DWORD 0x10
ErrorControl|REG_DWORD 0x1
ObjectName|REG_SZ LocalSystem
EOF
  # The service control manager is a 64-bit program in a 64-bit prefix: the
  # image path must name the file where such a program finds it, whatever
  # Wine's own manager forgives.
  local image rel host
  image=$(gw_reg_value "$GW_SERVICES_KEY\\GlntWchA" ImagePath)
  image=${image#REG_SZ }
  rel=${image#'C:\windows\'}
  host=$WINEPREFIX/drive_c/windows/$(tr '[:upper:]' '[:lower:]' <<<"${rel%%\\*}")/${rel#*\\}
  if [ -f "$host" ]; then
    t_ok "$what: the image path names the installed file as every program sees it"
  else
    t_fail "$what: the image path names the installed file as every program sees it ($image: no $host)"
  fi
  t_eq RUNNING "$(gw_service_state GlntWchA)" "$what: GlntWchA is running"
  # Written by the running stand-in service itself: proof it really started.
  t_eq "REG_DWORD 0x407" "$(gw_reg_value 'HKLM\SOFTWARE\Quorvale\GlntWchA' Version)" \
    "$what: the service published its version (1031)"
}

# The uninstall key: six REG_EXPAND_SZ values, each stored with one NUL, then
# the rest of a standard entry with the types Windows documents for them.
# EstimatedSize is the KiB of the files the install put on disk.
# check_uninstall_key <what> <un-installer (Windows path)> <installed files...>
check_uninstall_key() {
  local what=$1 uninstaller=$2 values name text help today
  shift 2
  today=$(date +%Y%m%d)
  values=$(gw_reg_export_strings "$GW_UNINSTALL_KEY")
  help=$(awk -F '\t' '$1 == "HelpLink" { print $3 }' <<<"$values")
  if [[ $help == http*://* ]]; then
    t_ok "$what: HelpLink is a web address ($help)"
  else
    t_fail "$what: HelpLink is a web address ('$help')"
  fi
  while IFS='|' read -r name text; do
    t_eq "$text" "$(awk -F '\t' -v n="$name" '$1 == n { print $2 "|" $3 "|" $4 }' <<<"$values")" \
      "$what: $name (type, text, terminating NULs)"
  done <<EOF
UninstallString|REG_EXPAND_SZ|"$uninstaller" -u|1
DisplayName|REG_EXPAND_SZ|Glintwatch Services|1
DisplayVersion|REG_EXPAND_SZ|0.993|1
HelpLink|REG_EXPAND_SZ|$help|1
URLInfoAbout|REG_EXPAND_SZ|$help|1
Publisher|REG_EXPAND_SZ|Quorvale, Inc.|1
QuietUninstallString|REG_SZ|"$uninstaller" -u --no-display|1
DisplayIcon|REG_SZ|$uninstaller|1
EstimatedSize|REG_DWORD|$(gw_kib "$@")|0
NoModify|REG_DWORD|1|0
NoRepair|REG_DWORD|1|0
InstallLocation|REG_SZ|${uninstaller%\\*}|1
InstallDate|REG_SZ|$today|1
EOF
  t_eq 13 "$(grep -c . <<<"$values")" "$what: the key holds the thirteen values and no others"
}

# same <expected> <actual> <what>: the two files have the same bytes.
same() {
  if [ -f "$2" ] && cmp -s "$1" "$2"; then t_ok "$3"; else t_fail "$3 ($2)"; fi
}

check_files() {
  local what=$1
  same "$GW_EXE" "$GW_SYSDIR/gwsvc.exe" "$what: un-installer copy in the system directory"
  if [ -n "$GW_PAYLOAD" ]; then
    same "$GW_PAYLOAD/GlntWchA.exe" "$GW_SYSDIR/GlntWchA.exe" "$what: GlntWchA.exe in the system directory"
    same "$GW_PAYLOAD/GlntWchB.exe" "$GW_SYSDIR/GlntWchB.exe" "$what: GlntWchB.exe in the system directory"
  fi
}

# Client file -> the file it must equal (a payload file, or the first copy).
client_table() {
  local gw=$1
  cat <<EOF
$gw/gwcl.dll|${GW_PAYLOAD:+$GW_PAYLOAD/gwcl.dll}
$gw/gwag.dll|${GW_PAYLOAD:+$GW_PAYLOAD/gwag.dll}
$gw/gwns_c.dat|${GW_PAYLOAD:+$GW_PAYLOAD/gwns_c.dat}
$gw/htm/wc002297.htm|${GW_PAYLOAD:+$GW_PAYLOAD/wc002297.htm}
$gw/htm/wa001375.htm|${GW_PAYLOAD:+$GW_PAYLOAD/wa001375.htm}
$gw/dll/wc002297.dll|$gw/gwcl.dll
$gw/dll/wa001375.dll|$gw/gwag.dll
EOF
}

check_client_files() {
  local what=$1 gw=$2 file ref
  while IFS='|' read -r file ref; do
    if [ -n "$ref" ]; then
      same "$ref" "$file" "$what: ${file#"$gw"/} written from its pack"
    elif [ -s "$file" ]; then
      t_ok "$what: ${file#"$gw"/} written"
    else
      t_fail "$what: ${file#"$gw"/} written"
    fi
  done < <(client_table "$gw")
  check_config "$what" "$gw"
  # Nothing else: no temporary file of the configuration's rewrite is left.
  t_eq "dll gwag.dll gwcl.dll gwclgame.cfg gwns_c.dat htm" "$(cd "$gw" && printf '%s\n' * | sort | xargs)" \
    "$what: the gw folder holds exactly the client files"
}

check_config() {
  if printf 'cl_glintwatch 1\r\n' | cmp -s - "$2/gwclgame.cfg"; then
    t_ok "$1: gwclgame.cfg is exactly \"cl_glintwatch 1\" CR LF (17 bytes)"
  else
    t_fail "$1: gwclgame.cfg holds $(od -c "$2/gwclgame.cfg" 2>&1 | head -3 | xargs)"
  fi
}

# --- one prefix --------------------------------------------------------------

run_prefix() {
  local bits=$1 game file
  gw_prefix "$bits" || { t_fail "$bits-bit: fresh prefix with the test root trusted"; return; }

  # First install on a clean system.
  gw_setup "${GW_INSTALL[@]}"
  t_eq 0 "$WINE_RC" "$bits-bit: first install exits with 0"
  # A program that never ends would make every further run wait as long.
  [ "$WINE_RC" != 124 ] || { wine_cleanup; return; }
  check_service "$bits-bit first install"
  check_uninstall_key "$bits-bit first install" "$GW_WIN_UNINSTALL_DIR\\gwsvc.exe" \
    "$GW_SYSDIR/gwsvc.exe" "$GW_SYSDIR/GlntWchA.exe" "$GW_SYSDIR/GlntWchB.exe"
  check_files "$bits-bit first install"
  gw_check_log "$bits-bit first install" "$(gw_expected_install "None Found - OK")"
  if head -n 2 "$GW_LOG" | tail -n 1 | grep -q " $bits-bit"$'\r$'; then
    t_ok "$bits-bit: the log's system line says $bits-bit"
  else
    t_fail "$bits-bit: the log's system line ($(head -n 2 "$GW_LOG" | tail -n 1))"
  fi

  # Over the installed suite: the old service is stopped and replaced.
  gw_setup "${GW_INSTALL[@]}"
  t_eq 0 "$WINE_RC" "$bits-bit: second install exits with 0"
  gw_check_log "$bits-bit second install" "$(gw_expected_install "Found - OK")"
  check_service "$bits-bit second install"

  # Client files into a game folder whose name has blanks.
  game=$WINEPREFIX/drive_c/$GAME_REL
  mkdir -p "$game"
  gw_setup "${GW_INSTALL[@]}" --install-dlls "$GAME_WIN"
  t_eq 0 "$WINE_RC" "$bits-bit: install with --install-dlls exits with 0"
  gw_check_log "$bits-bit install-dlls" \
    "$(gw_expected_install "Found - OK" dlls "$(gw_unsafe_folder_line "$GAME_WIN")")"
  check_client_files "$bits-bit install-dlls" "$game/gw"
  # Without --uninstaller-path the un-installer is copied to the game folder;
  # the entry, which runs elevated, names the one in the system directory.
  same "$GW_EXE" "$game/gwsvc.exe" "$bits-bit install-dlls: un-installer copy in the game folder"
  t_eq "REG_EXPAND_SZ \"$GW_WIN_UNINSTALL_DIR\\gwsvc.exe\" -u" "$(gw_reg_value "$GW_UNINSTALL_KEY" UninstallString)" \
    "$bits-bit install-dlls: UninstallString names the system directory's copy"
  local client=()
  while IFS='|' read -r file _; do client+=("$file"); done < <(client_table "$game/gw")
  check_uninstall_key "$bits-bit install-dlls" "$GW_WIN_UNINSTALL_DIR\\gwsvc.exe" \
    "$GW_SYSDIR/gwsvc.exe" "$GW_SYSDIR/GlntWchA.exe" "$GW_SYSDIR/GlntWchB.exe" "${client[@]}"
  check_service "$bits-bit install-dlls"

  # A folder every signed-in user can write: copied there, not registered.
  gw_setup "${GW_INSTALL[@]}" --uninstaller-path 'C:\Users\Public'
  t_eq 0 "$WINE_RC" "$bits-bit: install with --uninstaller-path C:\\Users\\Public exits with 0"
  gw_check_log "$bits-bit uninstaller-path Public" \
    "$(gw_expected_install "Found - OK" "" "$(gw_unsafe_folder_line 'C:\Users\Public')")"
  same "$GW_EXE" "$WINEPREFIX/drive_c/users/Public/gwsvc.exe" "$bits-bit uninstaller-path Public: copy made there"
  check_uninstall_key "$bits-bit uninstaller-path Public" "$GW_WIN_UNINSTALL_DIR\\gwsvc.exe" \
    "$GW_SYSDIR/gwsvc.exe" "$GW_SYSDIR/GlntWchA.exe" "$GW_SYSDIR/GlntWchB.exe"

  # A folder that does not exist: the entry's install location is where the
  # copy really went.
  gw_setup "${GW_INSTALL[@]}" --uninstaller-path 'C:\NoSuchDir'
  t_eq 0 "$WINE_RC" "$bits-bit: install with --uninstaller-path C:\\NoSuchDir exits with 0"
  t_eq "REG_SZ $GW_WIN_UNINSTALL_DIR" "$(gw_reg_value "$GW_UNINSTALL_KEY" InstallLocation)" \
    "$bits-bit uninstaller-path NoSuchDir: InstallLocation is the system directory"

  # --install-nooverwrite: changed files stay, a missing one comes back, the
  # configuration is rewritten whatever it held.
  local keep=$WINEPREFIX/gw-kept
  mkdir -p "$keep"
  for file in gwcl.dll htm/wc002297.htm dll/wa001375.dll; do
    printf 'changed by the player\n' >>"$game/gw/$file"
    cp "$game/gw/$file" "$keep/${file//\//_}"
  done
  rm -f "$game/gw/gwns_c.dat"
  printf 'cl_glintwatch 0\r\nfov 90\r\n' >"$game/gw/gwclgame.cfg"
  gw_setup "${GW_INSTALL[@]}" --install-dlls "$GAME_WIN" --install-nooverwrite
  t_eq 0 "$WINE_RC" "$bits-bit: install with --install-nooverwrite exits with 0"
  gw_check_log "$bits-bit install-nooverwrite" \
    "$(gw_expected_install "Found - OK" dlls "$(gw_unsafe_folder_line "$GAME_WIN")")"
  for file in gwcl.dll htm/wc002297.htm dll/wa001375.dll; do
    same "$keep/${file//\//_}" "$game/gw/$file" "$bits-bit install-nooverwrite: changed $file left alone"
  done
  if [ -n "$GW_PAYLOAD" ]; then
    same "$GW_PAYLOAD/gwns_c.dat" "$game/gw/gwns_c.dat" "$bits-bit install-nooverwrite: missing gwns_c.dat written"
  elif [ -s "$game/gw/gwns_c.dat" ]; then
    t_ok "$bits-bit install-nooverwrite: missing gwns_c.dat written"
  else
    t_fail "$bits-bit install-nooverwrite: missing gwns_c.dat written"
  fi
  check_config "$bits-bit install-nooverwrite" "$game/gw"

  # And without it, every client file is replaced.
  gw_setup "${GW_INSTALL[@]}" --install-dlls "$GAME_WIN"
  t_eq 0 "$WINE_RC" "$bits-bit: install over changed client files exits with 0"
  check_client_files "$bits-bit reinstall-dlls" "$game/gw"

  wine_cleanup
}

wine_env_init
for bits in 32 64; do
  run_prefix "$bits"
done
t_summary
