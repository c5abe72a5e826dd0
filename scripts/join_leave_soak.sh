#!/bin/sh
# Thousands of players joining and leaving a server over UDP in one process (the join-and-leave test with
# more joins): prints the live objects and the resident memory after the first joins and at the end.
# Usage: scripts/join_leave_soak.sh [joins] [build dir]   (defaults: 3000, build)
set -eu
JOINS="${1:-3000}"
BUILD="${2:-build}"
cd "$(dirname "$0")/.."
VORN_SOAK_JOINS="$JOINS" "$BUILD/Tests/VornEngineTests" --gtest_filter='NetJoinLeaveSoak.*' | grep -E 'join-leave soak|OK|FAILED'
