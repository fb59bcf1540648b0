#!/usr/bin/env bash
# gwsvc.exe under Wine against yardsticks; prints figures and never fails on
# time (a run that goes wrong is reported in its row).
#
#   scripts/bench-wine.sh <win32-build-dir> [--quick]     # e.g. build/win32
#
# 1. Unattended install (-i --no-display --i-accept-the-gw-eula --skip-tests)
#    in a fresh 32-bit prefix that already trusts the test root, against a
#    batch file doing the same Windows work with the system's own tools
#    (copy, sc create, sc start, reg add) plus the pauses the program has to
#    make on a clean system (it calls Sleep 40 x 10 ms after the search and
#    2 x 1 ms at the end; the 500 ms pause per deletion does not arise).
#    The same again with Wine's null display driver, which has no X server
#    behind it (see "stalls" below).
#    Then install + tests (-i --no-display --i-accept-the-gw-eula) against the
#    waits the run has to make: the sum of the program's own Sleep calls,
#    traced (Wine's relay channel, restricted to Sleep/SleepEx), and the
#    model's figure for a healthy run (29.02 s virtual,
#    diagnostics/TestSequence_test.cpp) for comparison.
# 2. Start-up to the first shown page: gwsvc.exe without arguments until its
#    wizard is mapped (xdotool polls every ~10 ms) against a one-page static
#    wxMSW wizard built the same way (bench/wine, built into
#    <build-dir>/bench-wine); then the exe sizes, gwsvc.exe against that
#    wizard plus the eight packed payload files.
#
# Stalls: winex11 waits up to 2 s for a window manager to confirm that a
# mapped window was hidden ("wait_for_withdrawn_state ... timed out"); Xvfb
# has none, so each such hide costs 2 s that no Windows system would spend.
# They are counted from the run's own Wine messages. An unattended run never
# maps its wizard, so it should show none.
#
# GW_BENCH_ONLY=install runs part 1 (the unattended install) alone.
#
# Environment: GW_BENCH_ROUNDS (default 3, --quick 1) for the install,
# GW_BENCH_TEST_ROUNDS (default 2, --quick 1) for install + tests,
# GW_BENCH_STARTS (default 15, --quick 3) for the start-up.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

build=${1:?usage: bench-wine.sh <win32-build-dir> [--quick]}
quick=0
[ "${2:-}" = --quick ] && quick=1
rounds=${GW_BENCH_ROUNDS:-$([ "$quick" = 1 ] && echo 1 || echo 3)}
test_rounds=${GW_BENCH_TEST_ROUNDS:-$([ "$quick" = 1 ] && echo 1 || echo 2)}
starts=${GW_BENCH_STARTS:-$([ "$quick" = 1 ] && echo 3 || echo 15)}

for tool in wine Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "  (no $tool: scripts/install-deps.sh installs what Wine runs need)"; exit 2; }
done

# shellcheck source=../tests/wine/lib.sh
. "$here/tests/wine/lib.sh"
# shellcheck source=../tests/wine/install_lib.sh
. "$here/tests/wine/install_lib.sh"
# shellcheck source=../bench/wine/checks.sh
. "$here/bench/wine/checks.sh"
gw_build_files "$build" || exit 2
wine_env_init
# The tests wait about half a minute by design; a hung run still ends.
GW_RUN_TIMEOUT=300
WIZARD_TITLE="Glintwatch Service Setup v0.993 Quillbarrow - Step 1 of 3"
MINI_TITLE="Minimal Wizard - Step 1 of 1"
INSTALL=(-i --no-display --i-accept-the-gw-eula --skip-tests)
INSTALL_TESTS=(-i --no-display --i-accept-the-gw-eula)
# Sleep calls the program makes in an install on a clean system (ms).
INSTALL_PAUSES_MS=402
# The model's healthy install-and-test run, virtual time (ms).
MODEL_TEST_WAITS_MS=29020
WORK=$(mktemp -d "${TMPDIR:-/tmp}/gw-bench-wine.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# --- helpers -----------------------------------------------------------------

now() { printf '%s' "$EPOCHREALTIME"; }
# secs <start> <end>: the difference in seconds, 3 decimals.
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
# stats <numbers...>: "min / median / max", 2 decimals (STATS_FORMAT to change)
stats() {
  printf '%s\n' "$@" | sort -g | awk -v f="${STATS_FORMAT:-%.2f}" '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf f " / " f " / " f, v[1], m, v[NR] }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'; }
row() { printf '  %-52s %s\n' "$1" "$2"; }

# Ends the current prefix (and the display) before the next one: a prefix
# copy is half a gigabyte.
next_prefix() { wine_cleanup; }

# sleep_sum <trace>: milliseconds asked for in Sleep/SleepEx calls.
sleep_sum() {
  local hex ms=0
  while read -r hex; do
    ms=$((ms + 16#$hex))
  done < <(grep -o 'Call KERNEL32\.Sleep\(Ex\)\?([0-9a-f]*' "$1" 2>/dev/null | cut -d'(' -f2)
  echo "$ms"
}
stalls() { grep -c 'wait_for_withdrawn_state.*timed out' "$1" 2>/dev/null || true; }

# Restricts the relay channel to the sleeps: the trace then costs next to
# nothing. Set in the prefix before the timed run.
trace_sleeps_only() {
  timeout -k 5 30 wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
    /d 'kernel32.Sleep;kernel32.SleepEx;kernelbase.Sleep;kernelbase.SleepEx' /f >/dev/null 2>&1
}

# A fresh 32-bit prefix whose session runs Wine's null display driver (no X
# server at all), the test root trusted. The driver is chosen when a session
# starts, so the setting goes in first and the session is started again.
null_driver_prefix() {
  wine_fresh_prefix 32 >/dev/null || return 1
  env -u DISPLAY timeout -k 5 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 ||
    return 1
  (unset DISPLAY; trace_sleeps_only)
  timeout 20 wineserver -k
  timeout 20 wineserver -w
  wineserver -p || return 1
  env -u DISPLAY timeout -k 5 60 wine "$GW_SIGNING/trustroot.exe" "$(gw_winpath "$GW_SIGNING/root.der")" \
    >/dev/null 2>&1 || return 1
  GW_SYSDIR=$(wine_sysdir)
  GW_LOG=$WINEPREFIX/drive_c/windows/system32/LogFiles/Glintwatch/gwsvc.log
}

# timed_setup <trace> <args...>: runs gwsvc.exe with the sleeps traced; sets
# WINE_RC and ELAPSED (s). NO_DISPLAY=1: without DISPLAY (null driver).
timed_setup() {
  local trace=$1 t0 t1 unset=()
  shift
  [ "${NO_DISPLAY:-0}" = 0 ] || unset=(-u DISPLAY)
  WINE_RC=0
  t0=$(now)
  timeout -k 5 "$GW_RUN_TIMEOUT" env "${unset[@]}" WINEDEBUG=-all,+relay,fixme+event wine "$GW_EXE" "$@" \
    >/dev/null 2>"$trace" || WINE_RC=$?
  t1=$(now)
  ELAPSED=$(secs "$t0" "$t1")
}

# The batch file: what an install on a clean system does to Windows, with
# Windows' own tools. The service files come from the program's own install
# (so the bytes are the same whatever suite the build packs).
write_baseline() {
  local dir=$1 bat=$1/install.bat sys='C:\windows\system32' key
  key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\GlintwatchSvc'
  {
    echo '@echo off'
    for f in GlntWchA.exe GlntWchB.exe gwsvc.exe; do
      echo "copy /y \"$(gw_winpath "$dir/$f")\" \"$sys\\$f\" >nul"
    done
    echo "sc create GlntWchA binPath= \"$sys\\GlntWchA.exe\" type= own start= auto >nul"
    echo "sc start GlntWchA >nul"
    echo "reg add \"$key\" /v UninstallString /t REG_EXPAND_SZ /d \"\\\"$sys\\gwsvc.exe\\\" -u\" /f >nul"
    echo "reg add \"$key\" /v DisplayName /t REG_EXPAND_SZ /d \"Glintwatch Services\" /f >nul"
    echo "reg add \"$key\" /v DisplayVersion /t REG_EXPAND_SZ /d 0.993 /f >nul"
    echo "reg add \"$key\" /v HelpLink /t REG_EXPAND_SZ /d http://example.invalid/faq /f >nul"
    echo "reg add \"$key\" /v URLInfoAbout /t REG_EXPAND_SZ /d http://example.invalid/faq /f >nul"
    echo "reg add \"$key\" /v Publisher /t REG_EXPAND_SZ /d \"Quorvale, Inc.\" /f >nul"
    echo "reg add \"$key\" /v QuietUninstallString /t REG_SZ /d \"\\\"$sys\\gwsvc.exe\\\" -u --no-display\" /f >nul"
    echo "reg add \"$key\" /v DisplayIcon /t REG_SZ /d \"$sys\\gwsvc.exe\" /f >nul"
    echo "reg add \"$key\" /v EstimatedSize /t REG_DWORD /d 4096 /f >nul"
    echo "reg add \"$key\" /v NoModify /t REG_DWORD /d 1 /f >nul"
    echo "reg add \"$key\" /v NoRepair /t REG_DWORD /d 1 /f >nul"
    echo "reg add \"$key\" /v InstallLocation /t REG_SZ /d \"$sys\" /f >nul"
    echo "reg add \"$key\" /v InstallDate /t REG_SZ /d 20261213 /f >nul"
  } | sed 's/$/\r/' >"$bat"
}

# --- 1. unattended install ---------------------------------------------------

echo "== 1. unattended install in a fresh 32-bit prefix ($rounds round(s); test root trusted beforehand, not timed)"
prog=() progx=() base=() pauses=() nstalls=() notes=()
for ((r = 1; r <= rounds; r++)); do
  gw_prefix 32 || { notes+=("round $r: no prefix"); next_prefix; continue; }
  trace_sleeps_only
  timed_setup "$WORK/install.trace" "${INSTALL[@]}"
  state=$(gw_install_state)
  if [ "$WINE_RC" = 0 ] && [ "$state" = installed ]; then
    prog+=("$ELAPSED")
    pauses+=("$(sleep_sum "$WORK/install.trace")")
    nstalls+=("$(stalls "$WORK/install.trace")")
  else
    notes+=("round $r: gwsvc.exe exit $WINE_RC, $state")
  fi
  # The yardstick's input: the files this install wrote.
  if [ "$r" = 1 ] && [ "$state" = installed ]; then
    mkdir -p "$WORK/files"
    cp "$GW_SYSDIR/GlntWchA.exe" "$GW_SYSDIR/GlntWchB.exe" "$GW_EXE" "$WORK/files/"
    write_baseline "$WORK/files"
  fi
  next_prefix

  if [ -f "$WORK/files/install.bat" ]; then
    gw_prefix 32 || { notes+=("round $r: no prefix for the batch file"); next_prefix; continue; }
    t0=$(now)
    rc=0
    timeout -k 5 120 wine cmd /c "$(gw_winpath "$WORK/files/install.bat")" >/dev/null 2>&1 || rc=$?
    t1=$(now)
    state=$(gw_install_state)
    if [ "$rc" = 0 ] && [ "$state" = installed ]; then
      base+=("$(secs "$t0" "$t1")")
    else
      notes+=("round $r: batch file exit $rc, $state")
    fi
    next_prefix
  fi

  if null_driver_prefix; then
    NO_DISPLAY=1 timed_setup "$WORK/install-null.trace" "${INSTALL[@]}"
    state=$(gw_install_state)
    if [ "$WINE_RC" = 0 ] && [ "$state" = installed ]; then
      progx+=("$ELAPSED")
    else
      notes+=("round $r (null driver): gwsvc.exe exit $WINE_RC, $state")
    fi
  else
    notes+=("round $r: no null-driver prefix")
  fi
  next_prefix
done

if [ ${#prog[@]} -gt 0 ]; then
  row "gwsvc.exe, Xvfb display (min / median / max)" "$(stats "${prog[@]}") s"
  row "  of which its Sleep calls (traced)" "$(STATS_FORMAT=%d stats "${pauses[@]}") ms"
  row "  2 s X stalls per run (no window manager)" "$(STATS_FORMAT=%d stats "${nstalls[@]}")"
fi
[ ${#progx[@]} -eq 0 ] || row "gwsvc.exe, null display driver" "$(stats "${progx[@]}") s"
if [ ${#base[@]} -gt 0 ]; then
  row "batch file (copy x3, sc create/start, reg add x11)" "$(stats "${base[@]}") s"
  yard=$(awk -v b="$(median "${base[@]}")" -v p="$INSTALL_PAUSES_MS" 'BEGIN { printf "%.3f", b + p / 1000 }')
  row "yardstick: batch file + ${INSTALL_PAUSES_MS} ms of pauses (median)" "$yard s"
  [ ${#prog[@]} -eq 0 ] || row "ratio gwsvc.exe (Xvfb) / yardstick" "$(ratio "$(median "${prog[@]}")" "$yard")"
  [ ${#progx[@]} -eq 0 ] || row "ratio gwsvc.exe (null driver) / yardstick" "$(ratio "$(median "${progx[@]}")" "$yard")"
fi
for n in "${notes[@]}"; do row "!" "$n"; done
echo "  (the batch file leaves out what has no system tool: the signature check and the firewall calls)"

[ "${GW_BENCH_ONLY:-}" != install ] || exit 0

echo
echo "== 1b. install + tests in a fresh 32-bit prefix ($test_rounds round(s))"
prog=() waits=() nstalls=() notes=()
for ((r = 1; r <= test_rounds; r++)); do
  gw_prefix 32 || { notes+=("round $r: no prefix"); next_prefix; continue; }
  trace_sleeps_only
  timed_setup "$WORK/tests.trace" "${INSTALL_TESTS[@]}"
  verdict=$(gw_tests_verdict)
  if [ "$WINE_RC" = 0 ] && [ "$verdict" = passed ]; then
    prog+=("$ELAPSED")
    waits+=("$(awk -v ms="$(sleep_sum "$WORK/tests.trace")" 'BEGIN { printf "%.3f", ms / 1000 }')")
    nstalls+=("$(stalls "$WORK/tests.trace")")
  else
    notes+=("round $r: exit $WINE_RC, tests $verdict (${ELAPSED} s)")
  fi
  next_prefix
done
if [ ${#prog[@]} -gt 0 ]; then
  row "gwsvc.exe (min / median / max)" "$(stats "${prog[@]}") s"
  row "its Sleep calls, summed (traced)" "$(stats "${waits[@]}") s"
  row "  2 s X stalls per run (no window manager)" "$(STATS_FORMAT=%d stats "${nstalls[@]}")"
  model=$(awk -v t=$MODEL_TEST_WAITS_MS -v i=$INSTALL_PAUSES_MS 'BEGIN { printf "%.2f", (t + i) / 1000 }')
  row "the model's healthy test run + the install's pauses" \
    "$(awk -v ms=$MODEL_TEST_WAITS_MS 'BEGIN { printf "%.2f", ms / 1000 }') + 0.40 = $model s (virtual)"
  row "ratio wall / its own waits (median)" "$(ratio "$(median "${prog[@]}")" "$(median "${waits[@]}")")"
  row "ratio wall / the model's waits (median)" "$(ratio "$(median "${prog[@]}")" "$model")"
  echo "  (the model's suite answers 20 ms after each request, so each of its three replies costs one 3 s"
  echo "  try; a reply that is already there at the first look costs none.)"
fi
for n in "${notes[@]}"; do row "!" "$n"; done

# --- 2. start-up and size ----------------------------------------------------

echo
echo "== 2. start-up to the first shown page, and size"
mini_dir=$GW_BUILD_DIR/bench-wine
mini=$mini_dir/gw_miniwizard.exe
wx_prefix=$(sed -n 's/^WX_PREFIX:PATH=//p' "$GW_BUILD_DIR/CMakeCache.txt" 2>/dev/null)
[ -n "$wx_prefix" ] || wx_prefix=$("$here/scripts/build-wxmsw.sh" | tail -n 1)
if ! { cmake -S "$here/bench/wine" -B "$mini_dir" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-i686.cmake" -DWX_PREFIX="$wx_prefix" >/dev/null &&
  cmake --build "$mini_dir" >/dev/null; } || [ ! -f "$mini" ]; then
  row "!" "the one-page wizard did not build (cmake --build $mini_dir)"
  mini=
fi

# time_to_window <exe> <title>: seconds from the start of `wine <exe>` until a
# window with that title is mapped; the program is then killed. Echoes
# "timeout" when none shows within 60 s. One poll (an xdotool run) takes
# 5-10 ms: that is the figure's resolution.
time_to_window() {
  local exe=$1 title=$2 t0 t1 pid shown='' deadline
  t0=$(now)
  deadline=$((${t0%.*} + 60))
  wine "$exe" >/dev/null 2>&1 &
  pid=$!
  while [ "${EPOCHREALTIME%.*}" -lt "$deadline" ]; do
    if [ -n "$(timeout 5 xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null)" ]; then
      t1=$(now)
      shown=1
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # Until the window has gone, the next search would find it.
  for _ in $(seq 50); do
    [ -z "$(timeout 5 xdotool search --name "^${title}\$" 2>/dev/null)" ] && break
    sleep 0.1
  done
  if [ -n "$shown" ]; then secs "$t0" "$t1"; else echo timeout; fi
}

if gw_prefix 32; then
  up=() upmini=() notes=()
  # One run of each first: the session's own processes and the file cache
  # are warm for everything that is counted.
  time_to_window "$GW_EXE" "$WIZARD_TITLE" >/dev/null
  [ -z "$mini" ] || time_to_window "$mini" "$MINI_TITLE" >/dev/null
  for ((r = 1; r <= starts; r++)); do
    t=$(time_to_window "$GW_EXE" "$WIZARD_TITLE")
    if [ "$t" = timeout ]; then notes+=("gwsvc.exe: no wizard within 60 s"); else up+=("$t"); fi
    if [ -n "$mini" ]; then
      t=$(time_to_window "$mini" "$MINI_TITLE")
      if [ "$t" = timeout ]; then notes+=("one-page wizard: no window within 60 s"); else upmini+=("$t"); fi
    fi
  done
  [ ${#up[@]} -eq 0 ] || row "gwsvc.exe to \"...Step 1 of 3\" ($starts runs)" "$(stats "${up[@]}") s"
  [ ${#upmini[@]} -eq 0 ] || row "one-page static wx wizard" "$(stats "${upmini[@]}") s"
  if [ ${#up[@]} -gt 0 ] && [ ${#upmini[@]} -gt 0 ]; then
    row "ratio (medians)" "$(ratio "$(median "${up[@]}")" "$(median "${upmini[@]}")")"
  fi
  for n in "${notes[@]}"; do row "!" "$n"; done
else
  row "!" "no prefix for the start-up runs"
fi
next_prefix

# The packed size of each of the eight packs: from the generated pack sources
# when the build has them, else the stand-in files compressed as gwpack does
# (zlib level 6; gwns_c.dat is stored as it is).
packs=$(python3 - "$GW_BUILD_DIR/payloads/gen" "${GW_PAYLOAD:-}" <<'EOF'
import os, re, sys, zlib
gen, payload = sys.argv[1], sys.argv[2]
catalogue = [("PackServiceA", "GlntWchA.exe"), ("PackServiceB", "GlntWchB.exe"), ("PackDriverK", "GlntWchK.sys"),
             ("PackClientCl", "gwcl.dll"), ("PackClientAg", "gwag.dll"), ("PackClientNs", "gwns_c.dat"),
             ("PackClientHtmWc", "wc002297.htm"), ("PackClientHtmWa", "wa001375.htm")]
total = 0
for symbol, name in catalogue:
    size = None
    source = os.path.join(gen, symbol + ".cpp")
    if os.path.exists(source):
        m = re.search(r"unsigned char data\[(\d+)\]", open(source).read())
        if m:
            size, how = int(m.group(1)), "generated pack"
    if size is None and payload and os.path.exists(os.path.join(payload, name)):
        raw = open(os.path.join(payload, name), "rb").read()
        size = len(raw) if name == "gwns_c.dat" else len(zlib.compress(raw, 6))
        how = "zlib -6 of the stand-in"
    if size is None:
        print(f"{name}|?|not found")
        continue
    total += size
    print(f"{name}|{size}|{how}")
print(f"TOTAL|{total}|")
EOF
)
exe_size=$(stat -c %s "$GW_EXE")
strip_size() {
  local out=$WORK/stripped.exe
  i686-w64-mingw32-strip -o "$out" "$1" 2>/dev/null && stat -c %s "$out" || echo "?"
}
mb() { awk -v b="$1" 'BEGIN { if (b ~ /^[0-9]+$/) printf "%.2f MB (%d bytes)", b / 1048576, b; else print b }'; }
row "gwsvc.exe" "$(mb "$exe_size"), stripped $(mb "$(strip_size "$GW_EXE")")"
pack_total=$(awk -F '|' '$1 == "TOTAL" { print $2 }' <<<"$packs")
while IFS='|' read -r name size how; do
  [ "$name" = TOTAL ] || row "  pack $name" "$size bytes ($how)"
done <<<"$packs"
row "  the eight packs together" "$(mb "$pack_total")"
if [ -n "$mini" ]; then
  mini_size=$(stat -c %s "$mini")
  row "one-page static wx wizard" "$(mb "$mini_size"), stripped $(mb "$(strip_size "$mini")")"
  row "wizard + packs" "$(mb $((mini_size + pack_total)))"
  row "gwsvc.exe beyond wizard + packs" "$(mb $((exe_size - mini_size - pack_total)))"
  row "ratio gwsvc.exe / (wizard + packs)" "$(ratio "$exe_size" $((mini_size + pack_total)))"
fi
exit 0
