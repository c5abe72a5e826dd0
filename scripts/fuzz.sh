#!/usr/bin/env bash
# Runs every fuzz target of the checked build (scripts/sanitize.sh builds them) for a bounded time, all
# side by side, each from its committed seeds in Fuzz/Corpus/<Target>/. An input that crashes, hangs,
# leaks or trips a sanitizer is copied to Fuzz/Regressions/<Target>/ and fails the run: commit it with
# the fix, and the test suite replays it from then on.
#   FUZZ_SECONDS=60 bash scripts/fuzz.sh [Target...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ASAN_BUILD_DIR:-build-asan}
SECONDS_EACH=${FUZZ_SECONDS:-60}
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then TARGETS=(Packets Map Ini CommandLine); fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
declare -A PIDS
for Target in "${TARGETS[@]}"; do
  Program="$BUILD_DIR/bin/Fuzz$Target"
  if [ ! -x "$Program" ]; then echo "fuzz: $Program is missing (run scripts/sanitize.sh first)"; exit 1; fi
  # New inputs the run finds go to a scratch copy; the committed seeds stay as they are.
  mkdir -p "$WORK/$Target/corpus" "$WORK/$Target/found"
  cp -r "Fuzz/Corpus/$Target/." "$WORK/$Target/corpus/"
  Dictionary=()
  if [ -f "Fuzz/$Target.dict" ]; then Dictionary=(-dict="Fuzz/$Target.dict"); fi
  "$Program" "$WORK/$Target/corpus" "${Dictionary[@]}" -max_total_time="$SECONDS_EACH" -timeout=20 \
    -rss_limit_mb=4096 -artifact_prefix="$WORK/$Target/found/" -print_final_stats=1 \
    > "$WORK/$Target/log.txt" 2>&1 &
  PIDS[$Target]=$!
done

Failed=0
for Target in "${TARGETS[@]}"; do
  if wait "${PIDS[$Target]}"; then
    echo "fuzz: $Target clean: $(grep -m1 'stat::number_of_executed_units' "$WORK/$Target/log.txt" | awk '{print $2}') runs in ${SECONDS_EACH}s"
    continue
  fi
  Failed=1
  mkdir -p "Fuzz/Regressions/$Target"
  for Input in "$WORK/$Target/found/"*; do
    [ -f "$Input" ] || continue
    cp "$Input" "Fuzz/Regressions/$Target/"
    echo "fuzz: $Target: kept Fuzz/Regressions/$Target/$(basename "$Input")"
  done
  echo "fuzz: $Target failed; the end of its log:"
  tail -n 60 "$WORK/$Target/log.txt"
done
exit $Failed
