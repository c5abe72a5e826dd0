#!/usr/bin/env bash
# The checked build: clang with AddressSanitizer and UndefinedBehaviorSanitizer (and libFuzzer's coverage
# instrumentation, so that scripts/fuzz.sh runs from the same tree) in build-asan/, beside the normal
# build. Runs every test under the sanitizers, with one whole bots match: the capture-point match on
# L_Ofensiva, played to its end by its own rules. The main job on L_Zuzez (two runs of up to an hour of
# game time side by side) runs unchecked in the README's test command only: checked, it alone would
# take most of the time CI has. Any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ASAN_BUILD_DIR:-build-asan}
# Without stack-use-after-return checks: they double the time of the whole bots match.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  # Optimised, with line tables only: fast enough to play a whole match, and the reports still name
  # files and lines.
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only" -DVORN_SANITIZE=ON -DVORN_FUZZ=ON -DVORN_BENCHMARKS=OFF
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
if [ "${SANITIZE_BUILD_ONLY:-}" = "1" ]; then exit 0; fi
# The window tests open a display through SDL, whose X11, D-Bus and GL drivers keep memory to the end
# (the drivers are unloaded by then, so their leaks cannot be told apart): they run without the leak
# check at exit, everything else with it.
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --test-dir "$BUILD_DIR" -j"$(nproc)" --output-on-failure --timeout 600 -R '^VornWindow'
ctest --test-dir "$BUILD_DIR" -j"$(nproc)" --output-on-failure --timeout 600 \
  -E '^VornWindow|^VornBotsMatchRun\.WholeBotsMatchEndsWithAWinner'
