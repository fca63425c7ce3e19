#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds.
# Usage: tools/fuzz-all.sh <fuzz build dir> <seconds>
set -euo pipefail
build=$1; seconds=$2
cd "$build"
ctest -N -L fuzz -V | sed -n 's/^[0-9]*: Test command: //p' | while read -r exe _runs corpus; do
  work=$(mktemp -d)
  echo "fuzzing $(basename "$exe") for ${seconds}s (seeds in $corpus)"
  "$exe" -max_total_time="$seconds" "$work" "$corpus" || exit 1
  rm -rf "$work"
done
