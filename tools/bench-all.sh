#!/usr/bin/env bash
# Runs every benchmark program of a benchmark build.
set -euo pipefail
for b in "$1"/bench/*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
