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

includes_of() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"; }

# The test kit's headers that `header` reaches, itself included, each once.
kit_closure() {
  local -A seen=()
  local queue=("$1") header target
  while ((${#queue[@]})); do
    header=${queue[0]}
    queue=("${queue[@]:1}")
    [[ -n ${seen[$header]:-} || ! -f $header ]] && continue
    seen[$header]=1
    echo "$header"
    while IFS= read -r target; do
      [[ $target == tests/support/* ]] && queue+=("$target")
    done < <(includes_of "$header")
  done
}

# Whether `file` may include `target`.
may_include() {
  local file=$1 target=$2 allowed prefix
  allowed=$(allowed_for "$file")
  # Only the programs choose the platform they run on; only tests (and the
  # native program, which exists for the tests) reach the model or the kit.
  if [[ $target == platform/win32/* || $target == platform/model/* ]]; then
    case $file in
      platform/*) return 0 ;;
      app/NativeMain.cpp) [[ $target == platform/model/* ]] && return 0 ;;
    esac
    is_test "$file" && [[ $target == platform/model/* ]] && return 0
    return 1
  elif [[ $target == common/CommandLine.h ]]; then
    # The command line is read once, at start-up, into the settings record;
    # everything below the program's start reads the record.
    [[ $file == app/* || $file == common/* ]] || is_test "$file"
    return
  elif [[ $target == tests/support/* ]]; then
    is_test "$file" || [[ $file == app/NativeMain.cpp ]]
    return
  elif [[ $target != */* ]]; then
    return 0  # generated headers beside the build
  fi
  for prefix in ${file%%/*}/ $allowed; do
    [[ $target == "$prefix"* ]] && return 0
  done
  return 1
}

violations=0
while IFS= read -r file; do
  [[ $(allowed_for "$file") == "*" ]] && continue
  while IFS= read -r target; do
    if ! may_include "$file" "$target"; then
      echo "layers: $file includes \"$target\""
      violations=$((violations + 1))
    elif [[ $target == tests/support/* ]]; then
      # The kit is no way around the layers: what its headers include counts
      # as included by the test itself.
      while IFS= read -r header; do
        while IFS= read -r reached; do
          [[ $reached == tests/support/* ]] && continue
          if ! may_include "$file" "$reached"; then
            echo "layers: $file reaches \"$reached\" through $header"
            violations=$((violations + 1))
          fi
        done < <(includes_of "$header")
      done < <(kit_closure "$target")
    fi
  done < <(includes_of "$file")
done < <(git ls-files --cached --others --exclude-standard -- 'platform' 'common' 'support' 'engine' 'diagnostics' 'ui' 'app' |
         grep -E '\.(h|cpp)$')

if [[ $violations != 0 ]]; then
  echo "layers: $violations include(s) point the wrong way (app -> ui -> engine, diagnostics -> support -> common -> platform)"
  exit 1
fi
echo "layers: every include points downward"
