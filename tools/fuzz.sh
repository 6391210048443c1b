#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds.
#   tools/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
install_missing fuzz
SECONDS_EACH="${1:-60}"; shift || true
DIR="$ROOT/build/fuzz"
CC=clang CXX=clang++ build "$DIR" RelWithDebInfo -DPA_FUZZ=ON -DPA_DESKTOP=OFF -DPA_TESTS=OFF -DPA_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  for f in "$ROOT"/tests/fuzz/*.cc; do TARGETS+=("$(basename "${f%.cc}")"); done
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
for t in "${TARGETS[@]}"; do
  corpus="$DIR/corpus/$t"; mkdir -p "$corpus"
  seeds="$ROOT/tests/fuzz/corpus/$t"
  echo "fuzz: $t for ${SECONDS_EACH}s"
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  "$DIR/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${args[@]}" \
    > "$DIR/$t.log" 2>&1 || { tail -50 "$DIR/$t.log"; echo "fuzz: $t FAILED"; exit 1; }
  grep -E "^stat::number_of_executed_units" "$DIR/$t.log" || true
done
echo "fuzz: all targets ran clean"
