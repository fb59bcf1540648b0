# shellcheck shell=bash
# Helpers of the Wine tests that talk to the stand-in services directly.
# Source after lib.sh; svc needs $tools, the folder of svcctl.exe.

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

# ask_sender <port> <payload> [wait-seconds] [source port]: sends one datagram
# to 127.0.0.1:<port> from another process (a fresh loopback socket, as setup
# does, unless a source port is given: the same requester again) and prints
# "<sender port> <reply>" for the first reply from that port (datagrams from
# anyone else are passed over), or TIMEOUT; a wait of 0 sends only. Wine uses
# the host's network stack, so the host can talk to the services.
ask_sender() {
  /usr/bin/python3 - "$@" <<'PY'
import socket, sys, time
port, payload = int(sys.argv[1]), sys.argv[2].encode("latin-1")
wait = float(sys.argv[3]) if len(sys.argv) > 3 else 15.0
source = int(sys.argv[4]) if len(sys.argv) > 4 else 0
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", source))
s.sendto(payload, ("127.0.0.1", port))
end = time.monotonic() + wait
while wait > 0:
    s.settimeout(max(end - time.monotonic(), 0.001))
    try:
        data, sender = s.recvfrom(65535)
    except (socket.timeout, BlockingIOError):
        print("TIMEOUT")
        break
    if sender == ("127.0.0.1", port):
        print(sender[1], data.decode("latin-1"))
        break
PY
}

# ask <port> <payload> [wait-seconds] [source port]: the same, the reply alone.
ask() {
  local reply
  reply=$(ask_sender "$@")
  case $reply in
    "") ;;
    TIMEOUT) echo TIMEOUT ;;
    *) printf '%s\n' "${reply#* }" ;;
  esac
}
