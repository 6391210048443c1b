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

# wall-clock rows (headless speed, cold start, frames, build) mean little on a busy machine
LOAD0=$(cut -d' ' -f1-3 /proc/loadavg)
echo "| measure | median | target / reference |"
echo "|---|---:|---|"
while IFS=, read -r name t unit; do
  case "$name" in
    *FrameWithTriggerObjects*) row "engine frame, ${name#BM_FrameWithTriggerObjects/} trigger objects" "$(printf '%.1f %s' "$t" "$unit")" "about linear" ;;
    *StaticColliderChange*) row "static collider change, ${name#BM_StaticColliderChange/} statics" "$(printf '%.2f %s' "$t" "$unit")" "<= 20 us, flat" ;;
  esac
done < <(gbench "$DIR/pa_bench_engine" 'FrameWithTriggerObjects/'; gbench "$DIR/pa_bench_engine" 'StaticColliderChange/')  # CSV wants one set of counters per run

# thread-CPU time of every frame over ten game minutes: the median minute and the worst one.
# Growth is judged by the cost a worker, the median over the one-worker frame shared out: a
# quadratic term would make it climb with the count.
one=""
while IFS=, read -r workers median worst minutes; do
  [ "$workers" = workers ] && continue
  [ "$workers" = 1 ] && one=$median
  each=""
  [ -n "$one" ] && [ "$workers" -gt 1 ] && each=$(awk -v m="$median" -v o="$one" -v n="$workers" 'BEGIN {printf "; %.2f us a worker", (m - o) / (n - 1)}')
  case "$workers" in 50) tgt="worst <= 150 us" ;; 200) tgt="worst <= 600 us" ;; *) tgt="close to linear" ;; esac
  row "island logic frame, $workers workers (median / worst minute)" "$median / $worst us" "$tgt$each"
done < <("$DIR/pa_bench_frames" 1 10 50 100 200 400 600 1000 --minutes 10 2>/dev/null)  # stderr: deliveries and each minute
# the whole world: every island open (a fresh store played until they are), 50 workers spread
# over every kind a warehouse hires; then the pause save of that world
while IFS=, read -r what a b n; do
  case "$what" in
    world*) row "whole-world logic frame, ${what#world} workers (median / worst minute)" "$a / $b us" "worst <= 300 us" ;;
    save_on_pause_ms) row "save on pause, whole world (median / worst of $n)" "$a / $b ms" "<= 5 ms" ;;
  esac
done < <("$DIR/pa_bench_frames" --world 50 --minutes 10 2>/dev/null)
while IFS=, read -r name t unit; do
  case "$name" in
    *SaveOnPause*) row "save on pause (every context and saveable)" "$(printf '%.2f %s' "$t" "$unit")" "< 5 ms" ;;
    *ContentLoad*) row "content load (assets + Main scene)" "$(printf '%.1f %s' "$t" "$unit")" "reported" ;;
    *NavigationMesh/0*) row "navigation mesh of the first island, built" "$(printf '%.1f %s' "$t" "$unit")" "reported" ;;
    *NavigationMesh/1*) row "navigation mesh of the first island, read from its kept file" "$(printf '%.2f %s' "$t" "$unit")" "reported" ;;
  esac
done < <(gbench "$DIR/pa_bench_game" '.')

speeds=(); cpus=()
for i in $(seq $REPS); do
  line=$( { /usr/bin/time -f "cpu %U %S" "$BIN" --quiet --headless --seconds 3600 --autoplay --data-dir "$TMP/speed$i" | tail -1; } 2>&1 )
  ms=$(printf '%s\n' "$line" | grep -o '"wall_ms":[0-9.]*' | cut -d: -f2)
  cpu=$(printf '%s\n' "$line" | awk '/^cpu/ {print $2 + $3}')
  speeds+=("$(awk -v ms="$ms" 'BEGIN {printf "%.0f", 3600000/ms}')")
  cpus+=("$(awk -v s="$cpu" 'BEGIN {printf "%.0f", 3600/s}')")
done
row "headless game time, 3600 s autoplay (wall clock)" "$(printf '%s\n' "${speeds[@]}" | median)x" ">= 4000x real time"
row "headless game time, 3600 s autoplay (per CPU second)" "$(printf '%s\n' "${cpus[@]}" | median)x" "reported (load-free)"
# the same hour stepped at the window's 60 frames a second instead of the headless default 30
cpus60=()
for i in $(seq $REPS); do
  line=$( { /usr/bin/time -f "cpu %U %S" "$BIN" --quiet --headless --seconds 3600 --autoplay --step 60 --data-dir "$TMP/speed60$i" | tail -1; } 2>&1 )
  cpus60+=("$(printf '%s\n' "$line" | awk '/^cpu/ {printf "%.0f", 3600 / ($2 + $3)}')")
done
row "headless game time, 3600 s autoplay at --step 60 (per CPU second)" "$(printf '%s\n' "${cpus60[@]}" | median)x" "reported"

# six game hours from a fresh store (the whole world opens on the way): speed and peak memory
six=$( { /usr/bin/time -f "rss %M cpu %U %S" "$BIN" --quiet --headless --seconds 21600 --autoplay --data-dir "$TMP/world" | tail -1; } 2>&1 )
ms=$(printf '%s\n' "$six" | grep -o '"wall_ms":[0-9.]*' | cut -d: -f2)
row "headless game time, 6 h autoplay (wall clock)" "$(awk -v ms="$ms" 'BEGIN {printf "%.0f", 21600000/ms}')x" ">= 2000x real time"
row "headless game time, 6 h autoplay (per CPU second)" "$(printf '%s\n' "$six" | awk '/^rss/ {printf "%.0f", 21600 / ($4 + $5)}')x" "reported (load-free)"
row "peak memory, headless 6 h autoplay (whole world)" "$(( $(printf '%s\n' "$six" | awk '/^rss/ {print $2}') / 1024 )) MiB" "< 64 MiB"
rss() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
row "peak memory, headless 600 s autoplay" "$(( $(rss "$BIN" --quiet --headless --seconds 600 --autoplay --data-dir "$TMP/mem") / 1024 )) MiB" "< 64 MiB"

WIDEST="Bridge to Timber Isle"  # of the islands and bridges, the slowest view (sea, two shores, the bridge)
if command -v Xvfb >/dev/null; then
  # one X server for every run, so its start-up is in no figure
  DISP=:$(( 90 + RANDOM % 100 ))
  Xvfb "$DISP" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 & XPID=$!
  trap 'kill $XPID 2>/dev/null; rm -rf "$TMP"' EXIT
  sleep 1
  # A returning player's store: an earlier game's progress (with its away earnings), both
  # consent screens answered and the age check passed. Written into the store directly: a
  # headless game never shows those screens.
  "$BIN" --quiet --headless --seconds 300 --autoplay --data-dir "$TMP/returning" >/dev/null
  python3 - "$TMP/returning/prefs.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
for key, value in (("AgreePrivacy", 1), ("agreements", 1), ("RealNameChecked", 1), ("RealNameBand", 3)):
    db.execute("INSERT OR REPLACE INTO prefs(key, kind, ival) VALUES (?, 0, ?)", (key, value))
db.commit()
PY
  # exec to the first presented frame, from the game's own stamp at its first swap
  cold() {  # cache-dir store(fresh|returning|main) -> ms
    local t0 t1 data="$TMP/cold$RANDOM$RANDOM" extra=()
    case $2 in
      returning) cp -r "$TMP/returning" "$data" ;;
      main) extra=(--scene Main) ;;
    esac
    t0=$(date +%s%N)
    t1=$(DISPLAY=$DISP MESA_SHADER_CACHE_DIR="$1" PA_STAMP_FIRST_FRAME=1 "$BIN" --quiet "${extra[@]}" --frames 1 \
         --screenshot "$TMP/f.png" --data-dir "$data" 2>&1 >/dev/null | awk '/first-frame-presented/ {print $2}')
    rm -rf "$data"
    echo $(( (t1 - t0) / 1000000 ))
  }
  spread() { sort -n | awk '{a[NR]=$1} END {printf "%d ms (%d-%d)", (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2), a[1], a[NR]}'; }
  CREPS=$(( REPS < 7 ? 7 : REPS ))
  # the normal start (the splash, then the consent screens or the farm), and straight into the farm
  for store in fresh returning main; do
    cold "$TMP/mesa-warm-$store" $store >/dev/null
    warm=(); empty=()
    for i in $(seq $CREPS); do
      warm+=("$(cold "$TMP/mesa-warm-$store" $store)")
      empty+=("$(cold "$TMP/mesa-empty-$store$i" $store)")
    done
    case $store in
      fresh) what="normal start, fresh store"; tgt="<= 300 ms" ;;
      returning) what="normal start, returning store"; tgt="<= 300 ms" ;;
      main) what="--scene Main"; tgt="reported" ;;
    esac
    row "cold start to first frame, $what, warm Mesa cache" "$(printf '%s\n' "${warm[@]}" | spread)" "$tgt"
    row "cold start to first frame, $what, empty Mesa cache" "$(printf '%s\n' "${empty[@]}" | spread)" "reported"
  done
  # the game's own windowed frame, draw to present: the median of 190 frames after the first
  # ten, then the median (and range) of REPS runs, each from a copy of the given store
  rendered() {  # store-dir-or-empty game-args... -> "median ms (low-high)"
    local store=$1 out=() i data
    shift
    for i in $(seq $REPS); do
      data="$TMP/frames$RANDOM$RANDOM"
      mkdir -p "$data"
      [ -n "$store" ] && cp -r "$store"/. "$data"/
      out+=("$(DISPLAY=$DISP LP_NUM_THREADS=4 PA_FRAME_TIMES=1 MESA_SHADER_CACHE_DIR="$TMP/mesa-warm-main" "$BIN" --quiet \
               --scene Main --frames 200 --screenshot "$TMP/r.png" --data-dir "$data" "$@" 2>&1 >/dev/null |
               awk '/frame-times/ {print $7}')")
      rm -rf "$data"
    done
    printf '%s\n' "${out[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f ms (%.1f-%.1f)", a[int((NR+1)/2)], a[1], a[NR]}'
  }
  row "rendered game frame 1280x720, llvmpipe, LP_NUM_THREADS=4" "$(rendered "")" "<= 20 ms"
  # the widest view: every island open (the six-hour store) and the farmer at the busiest
  # place; the follow camera is the widest the game has on a wide screen
  row "rendered frame 1280x720, whole world, LP_NUM_THREADS=4" "$(rendered "$TMP/world" --look-at "$WIDEST")" "<= 33 ms"
  frame=$(DISPLAY=$DISP "$DIR/pa_render_demo" "$TMP/demo.png" 1280x720 240 2>/dev/null | grep -oE '[0-9.]+ ms/frame' | head -1 || true)
  row "rendered frame 1280x720, llvmpipe (render demo, all cores)" "${frame:-n/a}" "reported"
  mem=$(( $(/usr/bin/time -f %M env DISPLAY=$DISP "$BIN" --quiet --scene Main --frames 300 --screenshot "$TMP/m.png" --data-dir "$TMP/wmem" 2>&1 >/dev/null | tail -1) / 1024 ))
  row "peak memory, windowed 300 frames" "$mem MiB" "< 256 MiB"
  mem=$(( $(/usr/bin/time -f %M env DISPLAY=$DISP "$BIN" --quiet --scene Main --frames 300 --screenshot "$TMP/w.png" --data-dir "$TMP/world" 2>&1 >/dev/null | tail -1) / 1024 ))
  row "peak memory, windowed 300 frames (whole world)" "$mem MiB" "< 256 MiB"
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
echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), load average $LOAD0 at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end"
