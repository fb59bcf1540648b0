#!/usr/bin/env bash
# Soak run of gwsvc.exe under Wine (long; not part of CI). Each round, in a
# fresh 32-bit prefix that trusts the test root:
#   install three times in a row   (-i --no-display --i-accept-the-gw-eula --skip-tests)
#   uninstall twice                 (the registered un-installer, -u --no-display)
#   an install with tests that is killed (SIGKILL to its Wine process) at a
#                                   random moment in its first 8 s
#   install with tests once more    (-i --no-display --i-accept-the-gw-eula)
# A round passes when every run but the killed one exits with 0, each install
# leaves the suite installed and each uninstall removes it, and the last run
# leaves it installed with a healthy test run in its setup log ("Tests
# finished.", no TIMEOUT or FAILED, nothing NOT FOUND after the load request).
#
#   scripts/soak.sh [rounds=20] [win32-build-dir]    # default: ${GW_BUILD:-build}/win32
#
# Environment:
#   GW_SOAK_SEED=<n>      seed of the kill moments (printed; repeat a run with it)
#   GW_SOAK_KILL_MS=<n>   kill window in ms (default 8000)
#   GW_SOAK_OUT=<dir>     where failed rounds keep their setup logs (default: a new
#                         /tmp/gw-soak.XXXXXX; a round that passes leaves nothing)
#   GW_KEEP_PREFIX=1      keep each round's prefix (half a gigabyte each)
# Exit code: 0 when every round passed, 1 otherwise, 2 on a usage error.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

rounds=${1:-20}
build=${2:-${GW_BUILD:-$here/build}/win32}
case $rounds in '' | *[!0-9]*) echo "usage: soak.sh [rounds] [win32-build-dir]"; exit 2 ;; esac
seed=${GW_SOAK_SEED:-$((RANDOM * 32768 + RANDOM))}
kill_window=${GW_SOAK_KILL_MS:-8000}
out=${GW_SOAK_OUT:-$(mktemp -d "${TMPDIR:-/tmp}/gw-soak.XXXXXX")}
mkdir -p "$out"

# shellcheck source=../tests/wine/lib.sh
. "$here/tests/wine/lib.sh"
# shellcheck source=../tests/wine/install_lib.sh
. "$here/tests/wine/install_lib.sh"
# shellcheck source=../bench/wine/checks.sh
. "$here/bench/wine/checks.sh"
gw_build_files "$build" || exit 2
wine_env_init
# Install and tests take about half a minute by design.
GW_RUN_TIMEOUT=${GW_SOAK_RUN_TIMEOUT:-300}
INSTALL=(-i --no-display --i-accept-the-gw-eula --skip-tests)
INSTALL_TESTS=(-i --no-display --i-accept-the-gw-eula)
RANDOM=$seed

now() { printf '%s' "$EPOCHREALTIME"; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

# keep <round dir> <name>: the current setup log, for a post-mortem.
keep() { [ -f "$GW_LOG" ] && cp "$GW_LOG" "$1/$2.log"; }

echo "soak: $rounds round(s), build $GW_BUILD_DIR, seed $seed (GW_SOAK_SEED), kill window ${kill_window} ms"
passed=0
failed=0
kills=()
for ((round = 1; round <= rounds; round++)); do
  rd=$out/round-$round
  mkdir -p "$rd"
  problems=()
  times=()
  killed='' after_kill='' where=''
  t_round=$SECONDS
  if ! gw_prefix 32 >"$rd/prefix.txt" 2>&1; then
    problems+=("no prefix: $(tail -n 1 "$rd/prefix.txt")")
  else
    for k in 1 2 3; do
      t0=$(now)
      gw_setup "${INSTALL[@]}"
      times+=("i$k $(secs "$t0" "$(now)")")
      keep "$rd" "install-$k"
      state=$(gw_install_state)
      [ "$WINE_RC" = 0 ] && [ "$state" = installed ] || problems+=("install $k: exit $WINE_RC, $state")
    done
    for k in 1 2; do
      t0=$(now)
      wine_run "$GW_RUN_TIMEOUT" "$GW_SYSDIR/gwsvc.exe" -u --no-display >/dev/null 2>&1
      times+=("u$k $(secs "$t0" "$(now)")")
      keep "$rd" "uninstall-$k"
      state=$(gw_removed_state)
      [ "$WINE_RC" = 0 ] && [ "$state" = removed ] || problems+=("uninstall $k: exit $WINE_RC, $state")
    done

    # The killed install. The old log goes first, so the position read at the
    # kill is this run's.
    rm -f "$GW_LOG"
    kill_ms=$(((RANDOM * 32768 + RANDOM) % (kill_window + 1)))
    wine_run_bg "$GW_EXE" "${INSTALL_TESTS[@]}" >/dev/null 2>&1
    sleep "$(awk -v ms="$kill_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
    if kill -0 "$WINE_PID" 2>/dev/null; then
      where=$(gw_log_position)
      # The Wine process is the Windows process (the loader execs into it).
      kill -KILL "$WINE_PID" 2>/dev/null
      wait "$WINE_PID" 2>/dev/null
      killed="killed at $(awk -v ms="$kill_ms" 'BEGIN { printf "%.2f", ms / 1000 }') s in \"$where\""
    else
      wait "$WINE_PID" 2>/dev/null
      killed="ended by itself before the kill at ${kill_ms} ms (exit $?)"
      where="(ended before the kill)"
    fi
    kills+=("$where")
    keep "$rd" killed
    after_kill=$(gw_suite_states)
    echo "$killed; then $after_kill" >"$rd/killed.txt"

    t0=$(now)
    gw_setup "${INSTALL_TESTS[@]}"
    times+=("final $(secs "$t0" "$(now)")")
    keep "$rd" final
    verdict=$(gw_tests_verdict)
    state=$(gw_install_state)
    [ "$WINE_RC" = 0 ] || problems+=("final install: exit $WINE_RC")
    [ "$verdict" = passed ] || problems+=("final tests: $verdict")
    [ "$state" = installed ] || problems+=("final state: $state")
  fi
  wine_cleanup

  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
    printf 'round %2d/%d  ok      %s s; %s (then %s); %d s\n' "$round" "$rounds" "${times[*]}" "$killed" \
      "$after_kill" $((SECONDS - t_round))
    rm -rf "$rd"
  else
    failed=$((failed + 1))
    printf 'round %2d/%d  FAILED  %s; %s (then %s); logs in %s\n' "$round" "$rounds" \
      "$(IFS=';'; echo "${problems[*]}")" "${killed:-no kill}" "${after_kill:-?}" "$rd"
  fi
done

echo
echo "soak summary: $passed of $rounds round(s) passed, $failed failed (seed $seed)"
if [ ${#kills[@]} -gt 0 ]; then
  echo "where the kills landed:"
  printf '%s\n' "${kills[@]}" | sed 's/^[[:space:]]*//; s/[[:space:]]\{2,\}/ /g' | sort | uniq -c | sort -rn |
    awk '{ n = $1; sub(/^ *[0-9]+ /, ""); printf "  %3d  %s\n", n, $0 }'
fi
if [ "$failed" -gt 0 ]; then
  echo "setup logs of the failed rounds: $out"
else
  rmdir "$out" 2>/dev/null || true
fi
[ "$failed" -eq 0 ]
