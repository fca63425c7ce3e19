#!/usr/bin/env bash
# Fuzzes every target of a fuzz build for the given number of seconds, up
# to <jobs> targets at once, each from its seed corpus.
# Usage: tools/fuzz-all.sh <fuzz build dir> <seconds> [jobs]
#
# Each target writes <dir>/fuzz-runs/<target>.log; what it finds goes to
# <dir>/fuzz-runs/<target>/ (new inputs) and a crashing input to
# <dir>/fuzz-runs/<target>-crash-... (or -leak-, -timeout-, -oom-), so the
# seed folders in the source tree stay as they are. Undefined behaviour
# stops a target as a crash does. A table at the end gives, per target, the
# inputs run, the coverage and features reached, the corpus size, the peak
# memory and whether it stopped;
# the status is non-zero when any target stopped.
# FUZZ_TIMEOUT (seconds, default 30) is how long one input may take.
set -uo pipefail
build=$(cd "$1" && pwd); seconds=$2; jobs=${3:-1}
out=$build/fuzz-runs
mkdir -p "$out"

# One target: runs it and leaves its status in <target>.rc.
fuzzOne() {
  local exe=$1 corpus=$2 name
  name=$(basename "$exe")
  rm -rf "${out:?}/$name" "$out/$name"-crash-* "$out/$name"-leak-* "$out/$name"-timeout-* \
    "$out/$name"-oom-* "$out/$name.rc"
  mkdir -p "$out/$name"
  echo "fuzzing $name for ${seconds}s (seeds in $corpus)"
  VOXLANE_HEADLESS=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$exe" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-30}" -print_final_stats=1 \
    -artifact_prefix="$out/$name-" "$out/$name" "$corpus" >"$out/$name.log" 2>&1
  echo $? >"$out/$name.rc"
}

# The last status line's "label: value" of a log.
statusField() {
  grep -E '^#[0-9]+' "$1" | tail -1 | sed -n "s/.* $2: \([0-9a-zA-Z]*\).*/\1/p"
}

summary() {
  local stopped=0 log name rc execs cov ft corp rss result
  printf '%-22s %12s %8s %8s %7s %7s  %s\n' target inputs cov ft corpus 'rss MB' result
  for log in "$out"/*.log; do
    name=$(basename "$log" .log)
    rc=$(cat "$out/$name.rc" 2>/dev/null || echo "?")
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    [ -n "$execs" ] || execs=$(grep -E '^#[0-9]+' "$log" | tail -1 | sed 's/^#\([0-9]*\).*/\1/')
    cov=$(statusField "$log" cov); ft=$(statusField "$log" ft); corp=$(statusField "$log" corp)
    rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)
    [ -n "$rss" ] || rss=$(statusField "$log" rss)
    if [ "$rc" = 0 ]; then
      result=ran
    else
      stopped=1
      result="STOPPED (status $rc) $(ls "$out/$name"-crash-* "$out/$name"-leak-* \
        "$out/$name"-timeout-* "$out/$name"-oom-* 2>/dev/null | head -1)"
    fi
    printf '%-22s %12s %8s %8s %7s %7s  %s\n' "$name" "${execs:--}" "${cov:--}" "${ft:--}" \
      "${corp:--}" "${rss:--}" "$result"
  done
  return $stopped
}

rm -f "$out"/*.log "$out"/*.rc
export -f fuzzOne
export out seconds
cd "$build"
# CTest may quote the words of a command; none of ours holds a blank.
ctest -N -L fuzz -V | sed -n 's/^[0-9]*: Test command: //p' | tr -d '"' | while read -r exe _runs corpus; do
  printf '%s\0%s\0' "$exe" "$corpus"
done | xargs -0 -n 2 -P "$jobs" bash -c 'fuzzOne "$1" "$2"' _
summary
