#!/usr/bin/env bash
# tools/fuzz.sh runs every target even after one fails, then reports the failures and exits 1.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BIN="$(mktemp -d)"
trap 'rm -rf "$BIN"' EXIT
printf '#!/bin/sh\necho "==1== ERROR: AddressSanitizer: heap-use-after-free"\nexit 1\n' > "$BIN/fuzz_first"
printf '#!/bin/sh\ntouch "%s/second-ran"\necho "stat::number_of_executed_units: 7"\n' "$BIN" > "$BIN/fuzz_second"
printf '#!/bin/sh\nexit 77\n' > "$BIN/fuzz_third"
chmod +x "$BIN"/fuzz_*
out="$(PA_FUZZ_PREBUILT="$BIN" "$ROOT/tools/fuzz.sh" 1 first second third 2>&1)"
code=$?
fail() { echo "FAIL: $1"; echo "$out"; exit 1; }
[ "$code" -eq 1 ] || fail "exit code $code, not 1"
[ -f "$BIN/second-ran" ] || fail "the target after a failing one did not run"
echo "$out" | grep -q "2 of 3 targets failed: first third" || fail "no report of the failed targets"
echo "$out" | grep -q "heap-use-after-free" || fail "the failing target's log was not shown"
out="$(PA_FUZZ_PREBUILT="$BIN" "$ROOT/tools/fuzz.sh" 1 second 2>&1)" || fail "a clean run did not exit 0"
echo "$out" | grep -q "all 1 targets ran clean" || fail "no clean report"
echo "ok"
