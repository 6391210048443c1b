#!/usr/bin/env bash
# Soak test (not part of ctest: it takes minutes): 24 game hours of the whole world played by the
# autoplay player, in three runs on one store (1 h, 11 h, then a restart and 12 h more). Passes
# when memory stays flat (each run's peak RSS within 25% + 8 MiB of the first hour's, so neither
# a long run nor a grown store takes more), no count is ever negative and no error line appears.
#   tools/soak.sh [GAME_HOURS]      (default 24; the runs keep their shares of it)
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  ''|*[!0-9]*) [ -n "${1:-}" ] && { echo "soak: GAME_HOURS must be a whole number, not '$1'" >&2; exit 64; } ;;
esac
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
install_missing test
build "$ROOT/build/release" Release >/dev/null
BIN="$ROOT/build/release/panda-acres"
HOURS="${1:-24}"
TMP=$(mktemp -d); trap 'rm -rf "$TMP"' EXIT
DATA="$TMP/data"
# seconds of each run: the first hour, the rest of the first half, the second half
first=3600
second=$(( HOURS * 3600 / 2 - first )); [ "$second" -lt 60 ] && second=60
third=$(( HOURS * 3600 - first - second )); [ "$third" -lt 60 ] && third=60
fail=0
n=0
base=0
for secs in "$first" "$second" "$third"; do
  n=$((n + 1))
  dir="$TMP/run$n"; mkdir -p "$dir"
  /usr/bin/time -f %M -o "$dir/rss" "$BIN" --headless --seconds "$secs" --autoplay --data-dir "$DATA" \
    --report "$dir/report.csv" >"$dir/summary" 2>"$dir/log" || { echo "soak: run $n exited with $?"; fail=1; }
  rss=$(tail -1 "$dir/rss")
  [ "$n" -eq 1 ] && base=$rss
  printf 'run %d: %6d game s, peak RSS %6d KiB\n' "$n" "$secs" "$rss"
  if [ "$rss" -gt $(( base * 125 / 100 + 8192 )) ]; then echo "soak: memory grew in run $n"; fail=1; fi
  if grep -q "^\[error\]" "$dir/log"; then
    echo "soak: error lines in run $n:"; grep "^\[error\]" "$dir/log" | sort | uniq -c | head; fail=1
  fi
  if ! awk -F, 'NR>1 { for (i=2; i<=NF; i++) if ($i < 0) { print "soak: negative count at " $1 " s, column " i; bad=1; exit } } END { exit bad }' "$dir/report.csv"; then
    fail=1
  fi
  if tail -1 "$dir/summary" | grep -q ':-[0-9]'; then echo "soak: a negative number in the summary of run $n"; fail=1; fi
done
echo "last summary: $(tail -1 "$TMP/run3/summary")"
if [ "$fail" -eq 0 ]; then echo "soak: PASSED ($HOURS game hours, memory flat, no negative count, no error line)"
else echo "soak: FAILED"; exit 1; fi
