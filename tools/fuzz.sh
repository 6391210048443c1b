#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds.
#   tools/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_EACH="${1:-60}"; shift || true
# PA_FUZZ_PREBUILT=DIR runs the fuzz_* binaries already in DIR (the script's own test uses it).
DIR="${PA_FUZZ_PREBUILT:-$ROOT/build/fuzz}"
if [ -z "${PA_FUZZ_PREBUILT:-}" ]; then
  source "$ROOT/scripts/setup.sh"
  install_missing fuzz
  CC=clang CXX=clang++ build "$DIR" RelWithDebInfo -DPA_FUZZ=ON -DPA_DESKTOP=OFF -DPA_TESTS=OFF -DPA_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
fi
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  for f in "$ROOT"/tests/fuzz/*.cc; do TARGETS+=("$(basename "${f%.cc}")"); done
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
# Every target runs, whatever an earlier one found; the report comes at the end.
FAILED=()
for t in "${TARGETS[@]}"; do
  corpus="$DIR/corpus/$t"; mkdir -p "$corpus"
  seeds="$ROOT/tests/fuzz/corpus/$t"
  echo "fuzz: $t for ${SECONDS_EACH}s"
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  if [ ! -x "$DIR/fuzz_$t" ]; then
    echo "fuzz: $t has no binary"; FAILED+=("$t"); continue
  fi
  if "$DIR/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$DIR/$t-" "${args[@]}" > "$DIR/$t.log" 2>&1; then
    grep -E "^stat::number_of_executed_units" "$DIR/$t.log" || true
  else
    tail -50 "$DIR/$t.log"
    echo "fuzz: $t FAILED (log: $DIR/$t.log)"
    FAILED+=("$t")
  fi
done
if [ ${#FAILED[@]} -gt 0 ]; then
  echo "fuzz: ${#FAILED[@]} of ${#TARGETS[@]} targets failed: ${FAILED[*]}"
  exit 1
fi
echo "fuzz: all ${#TARGETS[@]} targets ran clean"
