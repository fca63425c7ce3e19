#!/usr/bin/env bash
# Runs every benchmark program of a benchmark build, one after another.
# Usage: tools/bench-all.sh <bench build dir> [name pattern]
# Programs are the executable files in <dir>/bench (the build's own folders
# there are skipped); a pattern (a shell glob, e.g. 'bench_vrml*') runs only
# the programs it names. Every program runs even when one fails; the status
# is non-zero when any failed or none was found.
set -uo pipefail
dir=$1/bench
pattern=${2:-*}
ran=0
failed=()
for b in "$dir"/*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  name=$(basename "$b")
  # shellcheck disable=SC2053
  [[ $name == $pattern ]] || continue
  echo "== $name"
  ran=$((ran + 1))
  "$b" || failed+=("$name")
done
if [ "$ran" -eq 0 ]; then
  echo "no benchmark program in $dir matches '$pattern'" >&2
  exit 1
fi
if [ "${#failed[@]}" -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
echo "$ran benchmark programs ran"
