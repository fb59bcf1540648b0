# shellcheck shell=bash
# shellcheck disable=SC2034  # WINE_RC/WINE_PID are this library's results
# Helpers for tests that run the Windows build under Wine. Source it:
#
#   . "$(dirname "$0")/lib.sh"
#   wine_env_init
#   wine_fresh_prefix 32 >/dev/null     # sets WINEPREFIX/WINEARCH, registers cleanup
#   wine_start_display
#   wine_run_bg "$exe" /S; wine_answer_box "Message" Return; wine_wait 30
#   t_eq 0 "$WINE_RC" "exit code"
#   t_summary
#
# wine_fresh_prefix, wine_start_display and wine_run_bg change this shell's
# state (exports, EXIT trap, pids): call them directly, never inside $(...).
# A test that isolates cases in ( ... ) subshells sources this file again
# inside the subshell; cleanup then happens when that subshell exits (there
# lib.sh sets the subshell's EXIT trap without chaining: what `trap -p` shows
# in a subshell is the parent's trap, which is not active there).
# In the sourcing shell, lib.sh's cleanup runs in front of any EXIT trap the
# caller set; a trap the caller sets later is chained again by the next
# wine_fresh_prefix/wine_start_display/wine_run_bg.
#
# The t_* assertions count in a file, so results from subshells and pipelines
# count too.
#
# Environment: GW_CACHE (cache root, default $HOME/.cache/gwsvc),
# GW_KEEP_PREFIX=1 (keep the temp prefix for a post-mortem; its path is printed).

_GW_LIB_SUBSHELL=$BASH_SUBSHELL
_GW_WINE_CACHE=${GW_CACHE:-$HOME/.cache/gwsvc}
# State of this shell; kept across a repeated source in the same shell.
: "${_GW_PREFIXES:=}" "${_GW_XVFB_PID:=}" "${_GW_XVFB_DIR:=}" "${_GW_BG_PIDS:=}" "${_GW_TRAP_PID:=}"

_wine_log() { printf 'wine-lib: %s\n' "$*" >&2; }

_wine_same_shell() {
  if [ "$BASH_SUBSHELL" -gt "$_GW_LIB_SUBSHELL" ]; then
    _wine_log "$1 must run in the shell that sourced lib.sh (not in \$(...) or a pipe); source lib.sh again inside a ( ... ) subshell"
    return 1
  fi
}

_gw_exit() {
  wine_cleanup
  if [ "$BASHPID" = "${_T_FILE_OWNER:-}" ]; then rm -f "$_T_FILE"; fi
}

# Runs _gw_exit when this (sub)shell exits, in front of the caller's EXIT trap.
_wine_register_cleanup() {
  local current parts
  current=$(trap -p EXIT)
  if [ "$BASHPID" = "$$" ] || [ "$_GW_TRAP_PID" = "$BASHPID" ]; then
    # trap -p shows this shell's own trap here.
    case $current in *_gw_exit*) return 0 ;; esac
  else
    # A subshell that has not set a trap yet: what trap -p shows is the parent's.
    current=
  fi
  _GW_TRAP_PID=$BASHPID
  if [ -z "$current" ]; then
    trap _gw_exit EXIT
  else
    # current is "trap -- '<command>' EXIT"
    eval "parts=($current)"
    # shellcheck disable=SC2064
    trap "_gw_exit; ${parts[2]}" EXIT
  fi
  # Turn signals into an ordinary exit so the EXIT trap runs.
  [ -n "$(trap -p INT)" ] || trap 'exit 130' INT
  [ -n "$(trap -p TERM)" ] || trap 'exit 143' TERM
}
# Runs the shell code $1 (with the remaining arguments as $1...) once the
# calling shell has gone, however it went: SIGKILL from a time-out, an EXIT
# trap the caller replaced. The watcher runs in its own session, so a
# process-group kill (coreutils timeout) does not take it along, and outside
# the job table and stdout, so a bare `wait` and a pipe reader are not held up.
_wine_spawn_reaper() {
  local code=$1
  shift
  # shellcheck disable=SC2016
  setsid -f bash -c '
    trap "" INT TERM HUP
    owner=$1; shift
    while kill -0 "$owner" 2>/dev/null; do sleep 1; done
    '"$code" _ "$BASHPID" "$@" </dev/null >/dev/null 2>&1
}

# wineserver -w after -k: -k returns before the server has gone, and no
# process may still write into the folder we remove.
# shellcheck disable=SC2016
_GW_REAP_PREFIX='
  [ -d "$1" ] || exit 0
  WINEPREFIX=$1 timeout 20 wineserver -k 2>/dev/null
  WINEPREFIX=$1 timeout 20 wineserver -w 2>/dev/null
  [ "$2" = 1 ] || rm -rf "$1"
'
# Kill only if the pid still is that Xvfb (pids get reused).
# shellcheck disable=SC2016
_GW_REAP_XVFB='
  if [ "$(cat "/proc/$1/comm" 2>/dev/null)" = Xvfb ] && [ -d "$2" ]; then kill "$1"; fi
  rm -rf "$2"
'

wine_env_init() {
  export WINEDEBUG=-all
  # No Mono/Gecko install prompts.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export GW_CACHE=$_GW_WINE_CACHE
  mkdir -p "$_GW_WINE_CACHE"
}

_wine_arch() {
  case $1 in
    32) echo win32 ;;
    64) echo win64 ;;
    *) _wine_log "bits must be 32 or 64, not '$1'"; return 1 ;;
  esac
}

# What the template holds besides a booted prefix; a new value makes a new
# template, so one cached before a change is never used.
#   2: the user's profile folders are real folders, not links into $HOME.
_GW_WINE_TEMPLATE_REV=2

# wineboot makes the user's Desktop, Documents, Downloads, Music, Pictures and
# Videos symbolic links to the host's home folder: files put there would
# land in the home folder, and a link on the way hides what the programs
# would do with a real profile folder. Each link directly below the profile
# becomes an empty folder of its own.
_wine_unlink_profile() {
  local link
  for link in "$1"/drive_c/users/*/*; do
    [ -L "$link" ] || continue
    rm -f "$link" && mkdir "$link" || return 1
  done
}

# Path of a booted, idle template prefix for 32 or 64 bits; made on first use.
wine_template() {
  local bits=${1:?wine_template 32|64} arch ver tpl
  arch=$(_wine_arch "$bits") || return 1
  ver=$(wine --version 2>/dev/null | tr -cs 'A-Za-z0-9.+-' '_' | sed 's/_$//')
  [ -n "$ver" ] || { _wine_log "wine is not installed"; return 1; }
  tpl=$_GW_WINE_CACHE/wine-tpl$_GW_WINE_TEMPLATE_REV-$bits-$ver
  mkdir -p "$_GW_WINE_CACHE"
  (
    flock 9
    if [ ! -f "$tpl/.gwsvc-complete" ]; then
      _wine_log "creating template prefix $tpl"
      rm -rf "$tpl" "$tpl.tmp"
      mkdir -p "$tpl.tmp"
      # No DISPLAY: wineboot has no windows to show and must not grab a test's
      # display. No winemenubuilder: it would write menu entries into the host.
      env -u DISPLAY WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
        WINEARCH="$arch" WINEPREFIX="$tpl.tmp" timeout 300 wineboot -i >&2 || exit 1
      WINEPREFIX="$tpl.tmp" timeout 120 wineserver -w || exit 1
      _wine_unlink_profile "$tpl.tmp" || exit 1
      touch "$tpl.tmp/.gwsvc-complete"
      mv "$tpl.tmp" "$tpl"
    fi
  ) 9>"$tpl.lock" || { _wine_log "making the $bits-bit template failed"; return 1; }
  echo "$tpl"
}

# Copies the template into a new temp prefix and makes it the current one.
wine_fresh_prefix() {
  local bits=${1:?wine_fresh_prefix 32|64} arch tpl dir
  _wine_same_shell wine_fresh_prefix || return 1
  arch=$(_wine_arch "$bits") || return 1
  tpl=$(wine_template "$bits") || return 1
  dir=$(mktemp -d "${TMPDIR:-/tmp}/gw-wine$bits.XXXXXX") || return 1
  _GW_PREFIXES="$_GW_PREFIXES $dir"
  _wine_register_cleanup
  _wine_spawn_reaper "$_GW_REAP_PREFIX" "$dir" "${GW_KEEP_PREFIX:-0}"
  cp -a "$tpl/." "$dir/" || { _wine_log "copying $tpl failed"; return 1; }
  rm -f "$dir/.gwsvc-complete"
  export WINEPREFIX=$dir WINEARCH=$arch
  # A persistent server: without it services die shortly after the last
  # ordinary Wine process exits. wine_cleanup ends it with wineserver -k.
  wineserver -p || { _wine_log "wineserver -p failed"; return 1; }
  echo "$dir"
}

# Starts an Xvfb on a free display number and exports DISPLAY.
wine_start_display() {
  local size=${GW_SCREEN:-1024x768x24} fifo n i
  _wine_same_shell wine_start_display || return 1
  if [ -n "$_GW_XVFB_PID" ] && kill -0 "$_GW_XVFB_PID" 2>/dev/null; then
    return 0
  fi
  _wine_register_cleanup
  _GW_XVFB_DIR=$(mktemp -d "${TMPDIR:-/tmp}/gw-xvfb.XXXXXX") || return 1
  fifo=$_GW_XVFB_DIR/displayfd
  : >"$fifo"
  # -displayfd lets the server pick a free number itself, so parallel tests
  # never race for one; -ac spares us the xauth cookie.
  Xvfb -displayfd 7 -screen 0 "$size" -ac -nolisten tcp -noreset 7>"$fifo" \
    >"$_GW_XVFB_DIR/xvfb.log" 2>&1 &
  _GW_XVFB_PID=$!
  _wine_spawn_reaper "$_GW_REAP_XVFB" "$_GW_XVFB_PID" "$_GW_XVFB_DIR"
  n=
  for ((i = 0; i < 100; i++)); do
    n=$(tr -dc '0-9' <"$fifo")
    [ -n "$n" ] && break
    kill -0 "$_GW_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$n" ]; then
    _wine_log "Xvfb did not start:"
    cat "$_GW_XVFB_DIR/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=:$n
}

# Runs a program in the current prefix with a time limit; sets WINE_RC
# (124 on time-out) and never fails the caller.
wine_run() {
  local t=${1:?wine_run <timeout_s> <exe> [args...]}
  shift
  WINE_RC=0
  timeout -k 5 "$t" wine "$@" || WINE_RC=$?
  return 0
}

# Starts a program in the background; its pid goes to WINE_PID.
wine_run_bg() {
  _wine_same_shell wine_run_bg || return 1
  _wine_register_cleanup
  wine "$@" &
  WINE_PID=$!
  _GW_BG_PIDS="$_GW_BG_PIDS $WINE_PID"
  WINE_RC=
}

# Waits for the program of wine_run_bg; sets WINE_RC (124 on time-out, after
# killing it). Never fails the caller.
wine_wait() {
  local t=${1:?wine_wait <timeout_s>} deadline
  [ -n "${WINE_PID:-}" ] || { _wine_log "wine_wait: nothing started"; WINE_RC=127; return 0; }
  deadline=$((SECONDS + t))
  while kill -0 "$WINE_PID" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.1
  done
  if kill -0 "$WINE_PID" 2>/dev/null; then
    _wine_log "time-out after ${t}s; killing pid $WINE_PID"
    kill -KILL "$WINE_PID" 2>/dev/null || true
    wait "$WINE_PID" 2>/dev/null || true
    WINE_RC=124
  else
    WINE_RC=0
    wait "$WINE_PID" 2>/dev/null || WINE_RC=$?
  fi
  return 0
}

_wine_regex_quote() { printf '%s' "$1" | sed 's/[][\.*^$+?(){}|/]/\\&/g'; }

# Echoes the id of a window titled exactly <title> once one is mapped.
wine_wait_window() {
  local title=${1:?wine_wait_window <title> [timeout_s]} t=${2:-30} deadline re id
  re="^$(_wine_regex_quote "$title")\$"
  deadline=$((SECONDS + t))
  while :; do
    # xdotool matches case-insensitively: compare the name exactly as well.
    for id in $(timeout 10 xdotool search --onlyvisible --name "$re" 2>/dev/null); do
      if [ "$(timeout 10 xdotool getwindowname "$id" 2>/dev/null)" = "$title" ]; then
        echo "$id"
        return 0
      fi
    done
    [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.2
  done
  _wine_log "no window titled '$title' within ${t}s"
  return 1
}

# There is no window manager: give the focus directly (--sync can wait forever
# for a window that will not take it, hence the fall-back without it).
_wine_focus() {
  timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || timeout 5 xdotool windowfocus "$1"
}

# Focuses the window titled <title> and types <key> (xdotool key syntax:
# Return, Escape, alt+y, Tab ...).
wine_answer_box() {
  local title=${1:?wine_answer_box <title> <key> [timeout_s]} key=${2:?key} t=${3:-30} id
  id=$(wine_wait_window "$title" "$t") || return 1
  # Focus first, then type through XTEST: with several windows up, the keys
  # must reach this one, and real (XTEST) input is what Windows programs see
  # from a user.
  _wine_focus "$id" || return 1
  sleep 0.2
  timeout 10 xdotool key --clearmodifiers "$key"
}

# Clicks at (x, y) relative to the window's top-left corner.
wine_click() {
  local id=${1:?wine_click <window-id> <x> <y>} x=${2:?x} y=${3:?y}
  _wine_focus "$id" || return 1
  timeout 10 xdotool mousemove --window "$id" --sync "$x" "$y" click 1
}

# wine_watch_maps <file>: from now on, notes every window put on the screen
# (each top-level map shows as a "MapNotify" line) in <file>, until
# wine_watch_stop. An unattended run must not add a single one.
wine_watch_maps() {
  local file=${1:?wine_watch_maps <file>}
  _wine_same_shell wine_watch_maps || return 1
  _wine_register_cleanup
  timeout -k 5 600 xev -root -event substructure >"$file" 2>&1 &
  _GW_WATCH_PID=$!
  _GW_BG_PIDS="$_GW_BG_PIDS $_GW_WATCH_PID"
  # xev prints nothing until the first event: give it time to connect.
  sleep 0.5
}

wine_watch_stop() {
  [ -n "${_GW_WATCH_PID:-}" ] || return 0
  kill "$_GW_WATCH_PID" 2>/dev/null || true
  wait "$_GW_WATCH_PID" 2>/dev/null || true
  _GW_WATCH_PID=
}

# wine_maps <file>: how many windows were put on the screen.
wine_maps() { grep -c '^MapNotify' "$1" 2>/dev/null || true; }

wine_screenshot() {
  local file=${1:?wine_screenshot <file.png> [window-id]} id=${2:-root}
  timeout 30 import -window "$id" "$file"
}

# Unix path of what a 32-bit program sees as its system directory.
wine_sysdir() {
  if [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
    echo "$WINEPREFIX/drive_c/windows/syswow64"
  else
    echo "$WINEPREFIX/drive_c/windows/system32"
  fi
}

# Unix path of the user's AppData\Roaming.
wine_appdata() {
  local u
  u=$(id -un)
  echo "$WINEPREFIX/drive_c/users/$u/AppData/Roaming"
}

# `reg query` in the view a 32-bit program sees (Wow6432Node in a 64-bit
# prefix). Prints the output without CRs; returns reg's status (1 = not found).
wine_reg_query() {
  local key=${1:?wine_reg_query <key> [value-name]} args rc=0 out
  args=(query "$key")
  [ $# -lt 2 ] || args+=(/v "$2")
  [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ] || args+=(/reg:32)
  out=$(timeout -k 5 60 wine reg "${args[@]}" 2>/dev/null) || rc=$?
  printf '%s\n' "$out" | tr -d '\r'
  return "$rc"
}

# gw_win32_tests <build-dir>: sets GW_WIN32_TESTS to the Windows-side test
# program of that build; without one, fails, sums up and ends the script (call
# it directly, never inside $(...)).
gw_win32_tests() {
  GW_WIN32_TESTS=$(find "$1" -name gw_win32_tests.exe -type f | head -n 1)
  [ -n "$GW_WIN32_TESTS" ] && return 0
  t_fail "gw_win32_tests.exe found under $1 (cmake --build $1 --target gw_win32_tests)"
  t_summary
  exit 1
}

# Ends everything this shell started; safe to call more than once.
wine_cleanup() {
  local p pid
  for pid in $_GW_BG_PIDS; do
    kill -KILL "$pid" 2>/dev/null || true
  done
  _GW_BG_PIDS=
  for p in $_GW_PREFIXES; do
    [ -d "$p" ] || continue
    bash -c "$_GW_REAP_PREFIX" _ "$p" "${GW_KEEP_PREFIX:-0}"
    [ "${GW_KEEP_PREFIX:-0}" != 1 ] || _wine_log "kept prefix $p"
  done
  _GW_PREFIXES=
  if [ -n "$_GW_XVFB_PID" ]; then
    kill "$_GW_XVFB_PID" 2>/dev/null || true
    wait "$_GW_XVFB_PID" 2>/dev/null || true
    _GW_XVFB_PID=
  fi
  if [ -n "$_GW_XVFB_DIR" ]; then
    rm -rf "$_GW_XVFB_DIR"
    _GW_XVFB_DIR=
  fi
  return 0
}

# --- assertions -------------------------------------------------------------
# They count and report but never fail the caller; t_summary gives the verdict.
# Output lines: "ok - <desc>" / "FAIL - <desc>".

t_ok() {
  echo P >>"$_T_FILE"
  printf 'ok - %s\n' "$*"
}

t_fail() {
  echo F >>"$_T_FILE"
  printf 'FAIL - %s\n' "$*"
}

t_eq() {
  if [ "$1" = "$2" ]; then
    t_ok "$3"
  else
    t_fail "$3 (expected '$1', got '$2')"
  fi
}

t_contains() {
  if [ -f "$1" ] && grep -qF -- "$2" "$1"; then
    t_ok "$3"
  else
    t_fail "$3 ('$2' not in $1)"
  fi
}

t_summary() {
  local pass fail
  pass=$(grep -c '^P' "$_T_FILE" || true)
  fail=$(grep -c '^F' "$_T_FILE" || true)
  echo "$pass passed, $fail failed"
  [ "$fail" -eq 0 ]
}

# --- on source ---------------------------------------------------------------
_wine_register_cleanup
if [ -z "${_T_FILE:-}" ] || [ ! -f "$_T_FILE" ]; then
  _T_FILE=$(mktemp "${TMPDIR:-/tmp}/gw-tcount.XXXXXX")
  _T_FILE_OWNER=$BASHPID
  # shellcheck disable=SC2016
  _wine_spawn_reaper 'rm -f "$1"' "$_T_FILE"
fi
