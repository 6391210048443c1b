#!/usr/bin/env bash
# Builds Release and prints one table of the performance figures with their targets.
#   bench/run.sh [--quick]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
install_missing test
DIR="$ROOT/build/release"
build "$DIR" Release >/dev/null
BIN="$DIR/panda-acres"
REPS=5; [ "${1:-}" = "--quick" ] && REPS=3
TMP=$(mktemp -d); trap 'rm -rf "$TMP"' EXIT
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
gbench() {  # binary filter -> median real time (in the benchmark's unit) of each case
  "$1" --benchmark_filter="$2" --benchmark_repetitions=$REPS --benchmark_report_aggregates_only=true \
       --benchmark_format=csv 2>/dev/null | awk -F, '/_median"/ {gsub(/"/,"",$1); sub(/_median$/,"",$1); print $1","$3","$5}'
}
row() { printf "| %-52s | %14s | %-22s |\n" "$1" "$2" "$3"; }

echo "| measure | median | target / reference |"
echo "|---|---:|---|"
while IFS=, read -r name t unit; do
  row "engine frame, ${name#BM_FrameWithTriggerObjects/} trigger objects" "$(printf '%.1f %s' "$t" "$unit")" "about linear"
done < <(gbench "$DIR/pa_bench_engine" 'FrameWithTriggerObjects/')
while IFS=, read -r name t unit; do
  case "$name" in
    *IslandFrame*) row "island logic frame, ${name#BM_IslandFrame/} workers" "$(printf '%.1f %s' "$t" "$unit")" "< 500 us" ;;
    *SaveOnPause*) row "save on pause (every context and saveable)" "$(printf '%.2f %s' "$t" "$unit")" "< 5 ms" ;;
    *ContentLoad*) row "content load (assets + Main scene)" "$(printf '%.1f %s' "$t" "$unit")" "reported" ;;
  esac
done < <(gbench "$DIR/pa_bench_game" '.')

speeds=()
for i in $(seq $REPS); do
  ms=$("$BIN" --quiet --headless --seconds 3600 --autoplay --data-dir "$TMP/speed$i" | python3 -c 'import json,sys; print(json.loads(sys.stdin.readlines()[-1])["wall_ms"])')
  speeds+=("$(awk -v ms="$ms" 'BEGIN {printf "%.0f", 3600000/ms}')")
done
row "headless game time, 3600 s autoplay" "$(printf '%s\n' "${speeds[@]}" | median)x" ">= 1000x real time"

rss() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
row "peak memory, headless 600 s autoplay" "$(( $(rss "$BIN" --quiet --headless --seconds 600 --autoplay --data-dir "$TMP/mem") / 1024 )) MiB" "< 64 MiB"

if command -v xvfb-run >/dev/null; then
  X="xvfb-run -a -s -screen\ 0\ 1280x720x24"
  starts=(); firsts=()
  for i in $(seq $REPS); do
    t0=$(date +%s%N)
    xvfb-run -a -s "-screen 0 1280x720x24" "$BIN" --quiet --scene Main --frames 1 --screenshot "$TMP/f.png" --data-dir "$TMP/cold$i" >/dev/null 2>&1
    t1=$(date +%s%N)
    xvfb-run -a -s "-screen 0 1280x720x24" true
    t2=$(date +%s%N)
    starts+=("$(( ( (t1 - t0) - (t2 - t1) ) / 1000000 ))")
  done
  row "cold start to first gameplay frame (Xvfb overhead removed)" "$(printf '%s\n' "${starts[@]}" | median) ms" "< 300 ms"
  frame=$(xvfb-run -a -s "-screen 0 1280x720x24" "$DIR/pa_render_demo" "$TMP/demo.png" 1280x720 240 2>/dev/null | grep -oE '[0-9.]+ ms/frame' | head -1 || true)
  row "rendered frame 1280x720, llvmpipe (render demo)" "${frame:-n/a}" "<= 33 ms (30 fps)"
  mem=$(( $(/usr/bin/time -f %M xvfb-run -a -s "-screen 0 1280x720x24" "$BIN" --quiet --scene Main --frames 300 --screenshot "$TMP/m.png" --data-dir "$TMP/wmem" 2>&1 >/dev/null | tail -1) / 1024 ))
  row "peak memory, windowed 300 frames" "$mem MiB" "< 256 MiB"
fi
row "binary size (panda-acres, stripped)" "$(( $(strip -o "$TMP/pa" "$BIN" && stat -c %s "$TMP/pa") / 1024 )) KiB" "reported"

# A clean Release build on every core (configure included) and the slowest file in ninja's log.
BT="$TMP/buildtime"
t0=$(date +%s%N)
cmake -S "$ROOT" -B "$BT" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BT" -j"$(nproc)" >/dev/null
t1=$(date +%s%N)
row "clean Release build, $(nproc) jobs" "$(( (t1 - t0) / 1000000000 )) s" "<= 90 s"
slow=$(awk 'NR > 1 && $4 ~ /\.o$/ {print $2 - $1, $4}' "$BT/.ninja_log" | sort -n | tail -1)
file=$(echo "${slow#* }" | sed -E 's#^CMakeFiles/[^/]+\.dir/##; s#\.o$##')
row "slowest file: $file" "$(awk -v ms="${slow%% *}" 'BEGIN {printf "%.1f s", ms / 1000}')" "<= 20 s"
echo
echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
