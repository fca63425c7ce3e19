#!/usr/bin/env bash
# Fails when a name has a weak definition in one of the given objects or
# archives and a strong one in another: a stand-in left beside the real
# body, which a link may bind either way.
# Usage: tools/check-weak.sh <object or archive>...
# Inline functions and templates are weak in every object that has them
# and never strong, so they do not count.
set -euo pipefail
nm -A --defined-only "$@" | awk '
  # "archive:member:address type name", or "object:address type name".
  NF >= 3 {
    type = $(NF - 1); name = $NF; where = $1; sub(/:[0-9a-f]+$/, "", where)
    if (type == "W" || type == "V") weak[name] = weak[name] " " where
    else if (type ~ /^[TDBRG]$/) strong[name] = strong[name] " " where
  }
  END {
    bad = 0
    for (n in weak) if (n in strong) {
      printf "weak and strong definitions of %s\n  weak:  %s\n  strong:%s\n", n, weak[n], strong[n]
      bad = 1
    }
    exit bad
  }' | c++filt
