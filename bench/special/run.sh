#!/bin/bash
# Ours beside VTK's flying edges, sampling included on both sides:
#   bench/special/run.sh BUILD_DIR
# prints per case our time, VTK's on one thread, the ratio, and VTK threaded.
# Both sides give their best run (ours of five repetitions, VTK's of its
# runs), so that a busy machine weighs on neither more than on the other.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
grids=$(mktemp)
ours=$(mktemp)
trap 'rm -f "$grids" "$ours"' EXIT
"$build/bench/bench_metaball" --grids="$grids"
"$build/bench/bench_metaball" --benchmark_format=csv --benchmark_repetitions=5 2>/dev/null |
  grep '^"polygonise' > "$ours"
printf '%-10s %-5s %12s %14s %8s %14s\n' prims res "ours ms" "VTK 1 thr ms" ratio "VTK thr ms"
/usr/bin/python3 "$here/metaball_peer.py" "$grids" | while read -r n res one thr tris; do
  ms=$(grep "^\"polygonise/$n/$res\"," "$ours" | cut -d, -f3 | sort -g | head -1)
  awk -v n="$n" -v r="$res" -v o="$ms" -v a="$one" -v t="$thr" \
    'BEGIN { printf "%-10s %-5s %12.3f %14.3f %8.2f %14.3f\n", n, r, o, a * 1000, o / (a * 1000), t * 1000 }'
done
