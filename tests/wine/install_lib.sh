# shellcheck shell=bash disable=SC2034  # the GW_ variables are for the scripts that source this
# What the install, uninstall and service-test scripts share: the build's
# files, a fresh prefix that trusts the stand-in suite's test root, the setup
# log, the registry as a 32-bit program sees it, and the expected transcript
# lines. It brings lib.sh along; a script begins:
#
#   here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
#   . "$here/install_lib.sh"
#   gw_begin "$@"                # strict mode, the build's files from $1
#   gw_prefix 32 || ...          # in the shell that sourced lib.sh
#
# Paths as the program sees them: GetSystemDirectoryA gives C:\windows\system32
# in both prefixes; in a 64-bit prefix the program's files land in syswow64
# (wine_sysdir) while system32\LogFiles is exempt from the redirection.

GW_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
declare -F t_ok >/dev/null || . "$GW_LIB_DIR/lib.sh"
GW_WIN_SYSDIR='C:\windows\system32'
GW_UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\GlintwatchSvc'
GW_SERVICES_KEY='HKLM\System\CurrentControlSet\Services'
# Generous: an unattended install or uninstall takes seconds, the tests about a minute.
GW_RUN_TIMEOUT=${GW_RUN_TIMEOUT:-120}
# The unattended install with its tests, and the one without them.
GW_INSTALL_AND_TEST=(-i --no-display --i-accept-the-gw-eula)
GW_INSTALL=("${GW_INSTALL_AND_TEST[@]}" --skip-tests)

# gw_build_files <build-dir>: sets GW_BUILD_DIR, GW_EXE, GW_SIGNING, GW_PAYLOAD
# (empty when the build packs the genuine suite) and GW_ARTIFACTS.
gw_build_files() {
  local dir=${1:?gw_build_files <build-dir>}
  GW_BUILD_DIR=$(cd "$dir" 2>/dev/null && pwd) || { echo "no build directory $dir"; return 1; }
  GW_EXE=$GW_BUILD_DIR/gwsvc.exe
  GW_SIGNING=$GW_BUILD_DIR/signing
  GW_PAYLOAD=$GW_BUILD_DIR/standin-payload
  [ -d "$GW_PAYLOAD" ] || GW_PAYLOAD=
  GW_ARTIFACTS=$GW_BUILD_DIR/artifacts
  mkdir -p "$GW_ARTIFACTS"
  local f
  for f in "$GW_EXE" "$GW_SIGNING/trustroot.exe" "$GW_SIGNING/root.der"; do
    [ -f "$f" ] || { echo "missing $f (build with scripts/build-all.sh)"; return 1; }
  done
}

# gw_begin "$@": the start of a script whose first argument is the Windows
# build folder: strict mode, then the build's files (gw_build_files); without
# the folder, or with one that is not there, the script ends with 2.
gw_begin() {
  set -uo pipefail
  [ $# -ge 1 ] || { echo "usage: $(basename "$0") <build-dir>"; exit 2; }
  gw_build_files "$1" || exit 2
}

# Host path as a Windows program sees it (drive Z: is the host's root).
gw_winpath() { printf 'Z:%s' "${1//\//\\}"; }

# gw_prefix 32|64: a fresh prefix on a virtual display, the test root trusted.
# Sets GW_BITS, GW_SYSDIR (host path of the program's system directory),
# GW_WIN_UNINSTALL_DIR, GW_WIN_SUITE_DIR, GW_LOGDIR and GW_LOG. Call it in the shell that sourced lib.sh.
gw_prefix() {
  GW_BITS=${1:?gw_prefix 32|64}
  wine_fresh_prefix "$GW_BITS" >/dev/null || return 1
  wine_start_display || return 1
  # The first Wine program of a session starts the prefix's own services,
  # which keep its standard output: never a pipe someone waits on.
  wine_run 60 "$GW_SIGNING/trustroot.exe" "$(gw_winpath "$GW_SIGNING/root.der")" >/dev/null 2>&1
  [ "$WINE_RC" = 0 ] || { echo "trustroot.exe failed ($WINE_RC)"; return 1; }
  GW_SYSDIR=$(wine_sysdir)
  # Where the un-installer goes by default, as the entry names it: the
  # system directory as every program reaches it (SysWOW64 in a 64-bit prefix).
  GW_WIN_UNINSTALL_DIR=$GW_WIN_SYSDIR
  [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ] || GW_WIN_UNINSTALL_DIR='C:\windows\SysWOW64'
  # The same folder names the services' files for the service control
  # manager and the firewall, 64-bit programs in a 64-bit prefix.
  GW_WIN_SUITE_DIR=$GW_WIN_UNINSTALL_DIR
  GW_LOGDIR=$WINEPREFIX/drive_c/windows/system32/LogFiles/Glintwatch
  GW_LOG=$GW_LOGDIR/gwsvc.log
}

# gw_setup <args...>: runs gwsvc.exe unattended; WINE_RC is its exit code.
gw_setup() {
  wine_run "$GW_RUN_TIMEOUT" "$GW_EXE" "$@" >/dev/null 2>&1
}

# The setup log without CRs and without its first two lines; the third line
# ("  Glintwatch DLL Install Files Included", no line end) is cut off too, so
# what is left starts with the run's first step. The command line of the
# closing line reads "...": each test starts the program its own way.
gw_log_body() {
  tr -d '\r' <"$GW_LOG" | tail -n +3 | sed '1s/^  Glintwatch DLL Install Files Included//' | gw_end_normalised
}

gw_end_normalised() { sed -E 's/^(Setup ended with exit code [0-9]+ \(.*\); command line: ).*$/\1.../'; }

# gw_exit_meaning <code>: what the closing line says the exit code means.
gw_exit_meaning() {
  case $1 in
    0) echo "the wizard ended" ;;
    1) echo "the licence agreement was declined" ;;
    2) echo "help, or a command line that cannot be run" ;;
    3) echo "the service control manager cannot be opened" ;;
    4) echo "GlntWchA cannot be opened after installing" ;;
    5) echo "the GlntWchA service cannot be created" ;;
    6) echo "no administrator rights, or the game's gwclgame.cfg cannot be written" ;;
    7) echo "the unattended install stopped before its end" ;;
    8) echo "an unexpected failure ended the run" ;;
    9) echo "another Glintwatch setup held the setup lock" ;;
  esac
}

# gw_expected_end <code>: the setup log's closing line as gw_log_body shows it.
gw_expected_end() { printf 'Setup ended with exit code %s (%s); command line: ...\n' "$1" "$(gw_exit_meaning "$1")"; }

# gw_with_end <text> <code>: a run's transcript as its log ends: the closing
# line starts a line of its own, after a line end when the last line was open.
gw_with_end() {
  printf '%s' "$1"
  case $1 in *$'\n' | '') ;; *) printf '\n' ;; esac
  gw_expected_end "$2"
}

# A step line: the label padded to 35 columns, then the result and a line end.
gw_step() { printf '%-35s%s\n' "$1" "$2"; }

# gw_check_log <what> <expected-text> [exit code, default 0]: the log body
# equals the text followed by the closing line for that exit code exactly,
# and every line end in the file is CR LF.
gw_check_log() {
  local what=$1 expected actual lf crlf cr
  expected=$(gw_with_end "$2" "${3:-0}"; echo x)
  expected=${expected%x}
  if [ ! -f "$GW_LOG" ]; then
    t_fail "$what: setup log $GW_LOG exists"
    return
  fi
  actual=$(gw_log_body; echo x)
  actual=${actual%x}
  if [ "$actual" = "$expected" ]; then
    t_ok "$what: setup log"
  else
    t_fail "$what: setup log differs (- expected, + actual):"
    diff -u <(printf '%s' "$expected") <(printf '%s' "$actual") | tail -n +3 | sed 's/^/    /'
  fi
  lf=$(tr -cd '\n' <"$GW_LOG" | wc -c)
  cr=$(tr -cd '\r' <"$GW_LOG" | wc -c)
  crlf=$(grep -c $'\r$' "$GW_LOG")
  if [ "$lf" -gt 0 ] && [ "$lf" = "$crlf" ] && [ "$cr" = "$crlf" ]; then
    t_ok "$what: every line of the setup log ends in CR LF"
  else
    t_fail "$what: line ends (LF $lf, CR $cr, CR LF $crlf)"
  fi
}

# The expected install transcript, kept once for these scripts and the C++
# tests alike; its own head says how it reads.
GW_INSTALL_TRANSCRIPT=$GW_LIB_DIR/../support/install-transcript.txt

# _gw_install_lines <search result> <dlls or empty> <un-installer line or
# empty> [last label]: the transcript's lines with the placeholders filled in,
# each with its line end, up to and including the line that starts with the
# last label (all of them without one).
_gw_install_lines() {
  local search=$1 dlls=$2 uninstaller=$3 last=${4:-} line
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in
      '# '*) continue ;;
      '{un-installer line}') [ -z "$uninstaller" ] || printf '%s\n' "$uninstaller"; continue ;;
      '{with DLLs}'*) [ "$dlls" = dlls ] || continue; line=${line#'{with DLLs}'} ;;
    esac
    line=${line//"$GW_WIN_SYSDIR\\GlntWchA.exe"/"${GW_WIN_SUITE_DIR:-$GW_WIN_SYSDIR}\\GlntWchA.exe"}
    printf '%s\n' "${line//'{search result}'/"$search"}"
    if [ -n "$last" ]; then case $line in "$last"*) return 0 ;; esac; fi
  done <"$GW_INSTALL_TRANSCRIPT"
}

# The start that install and uninstall share, up to the search's result;
# an install's line about the un-installer, when it has one, after the
# rights checks.
# gw_expected_start <search result> [un-installer line]
gw_expected_start() { _gw_install_lines "$1" "" "${2:-}" "Searching for GlntWchA"; }

# gw_expected_install <search result> [dlls] [un-installer line]: the
# transcript of a successful unattended install on Wine (firewall stub: both
# rules "OK"); the last line has no line end.
gw_expected_install() {
  local text
  text=$(_gw_install_lines "$1" "${2:-}" "${3:-}"; echo x)
  text=${text%x}
  printf '%s' "${text%$'\n'}"
}

# gw_keys_until <window-id> <keys> <title> [timeout_s, default 30]: gives
# the window the focus and types the keys (one xdotool key word, as alt+t)
# until a window titled <title> shows, and echoes its id. A window just
# mapped may not take keys yet: they go again when nothing showed within 5 s.
# Fails after the time-out.
gw_keys_until() {
  local id=$1 keys=$2 title=$3 deadline found
  deadline=$((SECONDS + ${4:-30}))
  while :; do
    _wine_focus "$id" >/dev/null 2>&1
    sleep 0.3
    timeout 10 xdotool key --clearmodifiers "$keys"
    if found=$(wine_wait_window "$title" 5 2>/dev/null); then
      echo "$found"
      return 0
    fi
    [ "$SECONDS" -lt "$deadline" ] || return 1
  done
}

# Wine makes up the same owner for every folder: the user's own SID. So
# every folder but the system directory is one that others than
# administrators may change, and the entry names the copy in the system
# directory instead.
GW_WINE_USER_SID='S-1-5-21-0-0-0-1000'
# gw_unsafe_folder_line <folder>: the line of an install whose un-installer
# folder was refused for that.
gw_unsafe_folder_line() {
  printf 'WARNING - "%s\\gwsvc.exe" is not registered as the un-installer because "%s" is owned by %s; it is registered at "%s\\gwsvc.exe" instead' \
    "$1" "$1" "$GW_WINE_USER_SID" "$GW_WIN_UNINSTALL_DIR"
}

# gw_reg_value <key> <name>: "<type> <data>" of a value in the 32-bit view,
# nothing when it is missing.
gw_reg_value() {
  wine_reg_query "$1" "$2" 2>/dev/null |
    awk -v v="$2" 'BEGIN { FS = "    " } $2 == v { print $3, substr($0, index($0, $3 FS) + length($3 FS)) }'
}

# gw_service_state <name>: RUNNING, STOPPED, ... or MISSING (Wine's sc says
# nothing and exits with 1 for a service that does not exist); anything else
# is "sc-failed(<code>)".
gw_service_state() {
  local out rc=0
  out=$(timeout -k 5 30 wine sc query "$1" 2>/dev/null) || rc=$?
  out=$(printf '%s' "$out" | tr -d '\r')
  if [ "$rc" = 0 ]; then
    printf '%s\n' "$out" | awk '$1 == "STATE" { print $4 }'
  elif [ "$rc" = 1 ] && [ -z "$out" ]; then
    echo MISSING
  else
    echo "sc-failed($rc)"
  fi
}

# gw_kib <files...>: their total size in KiB, rounded up.
gw_kib() {
  local bytes
  bytes=$(cat -- "$@" | wc -c)
  echo $(((bytes + 1023) / 1024))
}

# gw_reg_export_strings <key>: one line "<name>\t<type>\t<text>\t<NULs at end>"
# per value of the key (32-bit view), decoded from a `reg export`, so that the
# stored bytes, terminators included, are seen rather than reg's rendering.
gw_reg_export_strings() {
  local out=$WINEPREFIX/gw-export.reg args=()
  [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ] || args=(/reg:32)
  rm -f "$out"
  timeout -k 5 30 wine reg export "$1" "$(gw_winpath "$out")" "${args[@]}" /y >/dev/null 2>&1 || return 1
  python3 - "$out" <<'EOF'
import re, sys
text = open(sys.argv[1], encoding="utf-16").read().replace("\\\r\n  ", "").replace("\\\n  ", "")
for name, kind, data in re.findall(r'^"([^"]+)"=(?:(hex\(\d+\)|hex|dword):)?(.*)$', text, re.M):
    if kind.startswith("hex"):
        raw = bytes(int(b, 16) for b in data.split(",") if b)
        code = {"hex(2)": "REG_EXPAND_SZ", "hex(7)": "REG_MULTI_SZ", "hex": "REG_BINARY"}.get(kind, kind)
        s = raw.decode("utf-16-le", "replace")
        nuls = len(s) - len(s.rstrip("\0"))
        print(f"{name}\t{code}\t{s.rstrip(chr(0))}\t{nuls}")
    elif kind == "dword":
        print(f"{name}\tREG_DWORD\t{int(data, 16)}\t0")
    else:
        # reg export writes a backslash or quote inside a string with a backslash before it.
        text = re.sub(r'\\(.)', r'\1', data[1:-1])
        print(f"{name}\tREG_SZ\t{text}\t1")
EOF
}

# gw_hold <windows path> none|read: another program holds the file open with
# that share mode (tests/wine/holder/hold_file.c, built into the prefix) until
# gw_release. Fails when it cannot open the file.
gw_hold() {
  local exe=$WINEPREFIX/hold_file.exe out=$WINEPREFIX/hold_file.out
  if [ ! -f "$exe" ]; then
    i686-w64-mingw32-gcc -O2 -s -static -o "$exe" "$GW_LIB_DIR/holder/hold_file.c" || return 1
  fi
  rm -f "$out"
  wine_run_bg "$exe" "$1" "$2" >"$out" 2>/dev/null
  GW_HOLD_PID=$WINE_PID
  local tries=0
  until grep -q '^held' "$out" 2>/dev/null; do
    if ! kill -0 "$GW_HOLD_PID" 2>/dev/null || [ "$tries" -ge 150 ]; then
      echo "hold_file.exe could not hold $1: $(cat "$out" 2>/dev/null)"
      gw_release
      return 1
    fi
    tries=$((tries + 1))
    sleep 0.2
  done
}

# Ends the holder of gw_hold; its handle closes with it.
gw_release() {
  [ -n "${GW_HOLD_PID:-}" ] || return 0
  kill -KILL "$GW_HOLD_PID" 2>/dev/null
  wait "$GW_HOLD_PID" 2>/dev/null
  GW_HOLD_PID=
  sleep 0.5
}
