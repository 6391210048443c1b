#!/usr/bin/env bash
# Runs a command on a private virtual display and returns its exit code.
#   tools/on-xvfb.sh [-s WxHxD] [-t SECONDS] COMMAND...
# xvfb-run waits for the server's ready signal with `wait`; when the signal lands before the
# shell reaches `wait` (a loaded machine), it waits for ever. Here the server picks a free display
# itself and writes its number once it takes connections, so there is neither a lost signal nor
# a race with another run for the same number. -t bounds the command (exit 124 past it).
set -uo pipefail
screen=1280x720x24
limit=0
while getopts "s:t:" opt; do
  case "$opt" in
    s) screen="$OPTARG" ;;
    t) limit="$OPTARG" ;;
    *) echo "usage: on-xvfb.sh [-s WxHxD] [-t SECONDS] COMMAND..." >&2; exit 64 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "on-xvfb.sh: no command given" >&2; exit 64; }

dir="$(mktemp -d -t pa-xvfb.XXXXXX)"
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# the server reads its cookie at start, before its number is known; the client looks the cookie
# up by number, so its entry is written once the number is in
cookie="$(mcookie)"
xauth -q -f "$dir/server" add :0 . "$cookie" 2>/dev/null
mkfifo "$dir/ready"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -auth "$dir/server" 3>"$dir/ready" >"$dir/log" 2>&1 &
server=$!
display=""
read -r -t 60 display <"$dir/ready" || true
if [ -z "$display" ]; then
  echo "on-xvfb.sh: the virtual display did not start:" >&2
  tail -n 20 "$dir/log" >&2
  exit 70
fi
xauth -q -f "$dir/client" add ":$display" . "$cookie" 2>/dev/null

if [ "$limit" != 0 ]; then
  DISPLAY=":$display" XAUTHORITY="$dir/client" timeout -k 10 "$limit" "$@"
else
  DISPLAY=":$display" XAUTHORITY="$dir/client" "$@"
fi
