#!/usr/bin/env bash
# Runs every benchmark program of a benchmark build, one after another, and
# ends with one table of every pair the programs printed: our figure beside
# a peer's on the same work, from this run, and their ratio (ours/peer,
# below 1 is ours faster or smaller).
# Usage: tools/bench-all.sh <bench build dir> [name pattern]
# Programs are the executable files in <dir>/bench (the build's own folders
# there are skipped); a pattern (a shell glob, e.g. 'bench_vrml*') runs only
# the programs it names. A program prints a pair as one line
#   pair<TAB>work<TAB>unit<TAB>ours<TAB>peer<TAB>theirs
# ("-" for a missing figure; see bench/common/pairs.h). Every program runs
# even when one fails; the status is non-zero when any failed or none was
# found.
set -uo pipefail
# The programs measure work, not windows: no message box may wait for a
# click (a failed run says so on stderr and in its figures).
export VOXLANE_HEADLESS=1
dir=$1/bench
pattern=${2:-*}
ran=0
failed=()
work=$(mktemp -d "${TMPDIR:-/tmp}/vlx_bench_all_XXXXXX")
trap 'rm -rf "$work"' EXIT
pairs=$work/pairs
: > "$pairs"
for b in "$dir"/*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  name=$(basename "$b")
  # The benchmarks' own modules (walkmod.vlx, which bench_api_walk loads)
  # are executable files, not programs.
  [[ $name == *.vlx ]] && continue
  # shellcheck disable=SC2053
  [[ $name == $pattern ]] || continue
  echo "== $name"
  ran=$((ran + 1))
  "$b" | tee "$work/out" || failed+=("$name")
  grep -a $'^pair\t' "$work/out" | sed "s/^pair\t/$name\t/" >> "$pairs"
done
if [ "$ran" -eq 0 ]; then
  echo "no benchmark program in $dir matches '$pattern'" >&2
  exit 1
fi
if [ -s "$pairs" ]; then
  echo
  echo "== pairs: ours beside the peer, this run (ratio ours/peer)"
  awk -F'\t' '
    { prog[NR] = $1; work[NR] = $2; unit[NR] = $3; ours[NR] = $4; peer[NR] = $5; theirs[NR] = $6
      if (length($2) > w) w = length($2); if (length($5) > p) p = length($5) }
    END {
      fmt = "%-" w "s  %10s  %-" p "s  %10s  %6s  %s\n"
      printf fmt, "work", "ours", "peer", "peer fig", "ratio", "program"
      for (i = 1; i <= NR; i++) {
        r = "-"
        if (ours[i] != "-" && theirs[i] != "-" && theirs[i] + 0 > 0) r = sprintf("%.2f", ours[i] / theirs[i])
        o = ours[i] == "-" ? "skipped" : ours[i] " " unit[i]
        t = theirs[i] == "-" ? "skipped" : theirs[i] " " unit[i]
        printf fmt, work[i], o, peer[i], t, r, prog[i]
      }
    }' "$pairs"
fi
if [ "${#failed[@]}" -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
echo "$ran benchmark programs ran"
