#!/usr/bin/env bash
# The layers point one way: app -> ui -> engine, diagnostics -> support ->
# common -> platform. Fails on any #include "..." that points upward (or
# sideways between engine and diagnostics), in the program and in its tests.
#
#   scripts/check-layers.sh [source-root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# What each folder may include, besides itself.
allowed_for() {
  case $1 in
    platform/*)    echo "platform/" ;;
    common/*)      echo "common/ platform/" ;;
    support/*)     echo "support/ common/ platform/" ;;
    engine/*)      echo "engine/ support/ common/ platform/" ;;
    diagnostics/*) echo "diagnostics/ support/ common/ platform/" ;;
    ui/*)          echo "ui/ engine/ diagnostics/ support/ common/ platform/ resources/" ;;
    app/*)         echo "app/ ui/ engine/ diagnostics/ support/ common/ platform/ resources/" ;;
    *)             echo "*" ;;  # tests/, bench/, fuzz/: the test kit and its users
  esac
}

is_test() { [[ $1 =~ _(test|uitest|wintest)\.cpp$ || $1 =~ _behaviour\.h$ ]]; }

violations=0
while IFS= read -r file; do
  allowed=$(allowed_for "$file")
  [[ $allowed == "*" ]] && continue
  while IFS= read -r target; do
    ok=0
    # Only the programs choose the platform they run on; only tests (and the
    # native program, which exists for the tests) reach the model or the kit.
    if [[ $target == platform/win32/* || $target == platform/model/* ]]; then
      case $file in
        platform/*) ok=1 ;;
        app/NativeMain.cpp) [[ $target == platform/model/* ]] && ok=1 ;;
      esac
      if is_test "$file" && [[ $target == platform/model/* ]]; then ok=1; fi
    elif [[ $target == tests/support/* ]]; then
      if is_test "$file" || [[ $file == app/NativeMain.cpp ]]; then ok=1; fi
    elif [[ $target != */* ]]; then
      ok=1  # generated headers beside the build
    else
      for prefix in ${file%%/*}/ $allowed; do
        [[ $target == "$prefix"* ]] && ok=1
      done
    fi
    if [[ $ok == 0 ]]; then
      echo "layers: $file includes \"$target\""
      violations=$((violations + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files --cached --others --exclude-standard -- 'platform' 'common' 'support' 'engine' 'diagnostics' 'ui' 'app' |
         grep -E '\.(h|cpp)$')

if [[ $violations != 0 ]]; then
  echo "layers: $violations include(s) point the wrong way (app -> ui -> engine, diagnostics -> support -> common -> platform)"
  exit 1
fi
echo "layers: every include points downward"
