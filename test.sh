#!/usr/bin/env bash
# Sets everything up and runs the whole test suite; non-zero on any failure.
#   ./test.sh              Release build, every test (the render test runs under Xvfb)
#   ./test.sh --sanitize   the same under AddressSanitizer + UndefinedBehaviorSanitizer
#   ./test.sh --fuzz S     also builds the fuzz targets and runs each for S seconds
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$ROOT/scripts/setup.sh"

MODE=release
FUZZ_SECONDS=""
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) MODE=sanitize ;;
    --fuzz) FUZZ_SECONDS="${2:?--fuzz needs seconds}"; shift ;;
    *) echo "test.sh: unknown option $1" >&2; exit 64 ;;
  esac
  shift
done

if [ -n "$FUZZ_SECONDS" ]; then install_missing test fuzz; else install_missing test; fi
if [ "$MODE" = sanitize ]; then
  DIR="$ROOT/build/sanitize"
  build "$DIR" RelWithDebInfo -DPA_SANITIZE=ON -DPA_WERROR=ON -DPA_BENCH=OFF
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp"
else
  DIR="$ROOT/build/release"
  build "$DIR" Release -DPA_WERROR=ON
fi

# Under the sanitizer the twelve game hours of the split-run check cost several CPU minutes and
# reach no code the four-hour run does not; the Release run keeps it.
SKIP=()
[ "$MODE" = sanitize ] && SKIP=(-E '^EndToEnd\.SixHoursInTwoRuns')
ctest --test-dir "$DIR" --output-on-failure -j"$(nproc)" --timeout 600 "${SKIP[@]}"

if [ -n "$FUZZ_SECONDS" ]; then
  "$ROOT/tools/fuzz.sh" "$FUZZ_SECONDS"
fi
echo "test.sh: all tests passed ($MODE)"
