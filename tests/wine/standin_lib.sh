# Helpers of the Wine tests that talk to the stand-in services directly.
# Source after lib.sh, with $tools naming the folder of svcctl.exe.

# svc <svcctl arguments>: output without CRs; status of svcctl.
svc() {
  local out rc=0
  out=$(timeout -k 5 30 wine "$tools/svcctl.exe" "$@" 2>/dev/null) || rc=$?
  printf '%s\n' "$out" | tr -d '\r'
  return "$rc"
}

# reg_dword <key> <value>: the DWORD in decimal, empty when missing.
reg_dword() {
  local hex
  hex=$(wine_reg_query "$1" "$2" | awk -v v="$2" '$1 == v && $2 == "REG_DWORD" { print $3 }')
  [ -n "$hex" ] && echo $((hex))
}
