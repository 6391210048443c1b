#!/usr/bin/env bash
# Soak test (not part of CI's default run): 24 game hours of autoplay. Passes when memory stays
# flat (peak RSS of 24 h within 25% of 1 h), no count ever goes negative and no error line appears.
#   tools/soak.sh [GAME_HOURS]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
install_missing test
build "$ROOT/build/release" Release >/dev/null
BIN="$ROOT/build/release/panda-acres"
HOURS="${1:-24}"
TMP=$(mktemp -d); trap 'rm -rf "$TMP"' EXIT
run() {  # seconds dir -> peak RSS in KiB; stderr and report kept in dir
  /usr/bin/time -f %M -o "$2/rss" "$BIN" --headless --seconds "$1" --autoplay --data-dir "$2/data" \
    --report "$2/report.csv" >"$2/summary" 2>"$2/log"
  cat "$2/rss"
}
mkdir -p "$TMP/short" "$TMP/long"
short=$(run 3600 "$TMP/short")
long=$(run $((HOURS * 3600)) "$TMP/long")
echo "peak RSS: 1 h ${short} KiB, ${HOURS} h ${long} KiB"
fail=0
if [ "$long" -gt $((short * 125 / 100)) ]; then echo "soak: memory grew"; fail=1; fi
if grep -q "^\[error\]" "$TMP/long/log"; then echo "soak: error lines:"; grep "^\[error\]" "$TMP/long/log" | sort | uniq -c | head; fail=1; fi
if awk -F, 'NR>1 { for (i=2; i<=NF; i++) if ($i < 0) { print "negative count at " $1 " s, column " i; bad=1; exit } } END { exit bad }' "$TMP/long/report.csv"; then :; else fail=1; fi
tail -1 "$TMP/long/summary"
[ "$fail" -eq 0 ] && echo "soak: passed" || { echo "soak: FAILED"; exit 1; }
