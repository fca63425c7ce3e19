#!/usr/bin/env bash
# Fails when a name has a weak stand-in in one of the given objects or
# archives and a strong definition in another: a stand-in left beside the
# real body, which a link may bind either way.
# With --standins, also fails on a weak definition in any file but that
# one: stand-ins live in the stand-ins' library only.
# Usage: tools/check-weak.sh [--standins <archive>] <object or archive>...
# Names are compared plain: demangled, without their parameter list, so a
# stand-in whose signature drifted from the real one (a 16-bit id where the
# real function takes 32 bits) is caught too, though the two never bind.
# A stand-in is a weak definition in an ordinary section (.text, .data,
# ...). Inline functions, templates and their statics are weak as well, but
# each sits in a section of its own group (.text.<name>) and is never a
# stand-in, so they do not count.
set -euo pipefail
standins=""
if [[ ${1:-} == --standins ]]; then
  standins=$2
  shift 2
fi
for f in "$@"; do
  printf '@@file %s\n' "$f"
  objdump -t -C "$f"
done | awk -F '\t' -v standins="$standins" '
  # Each file given starts with "@@file <path>"; then each object (the file
  # itself, or a member of the archive) with "<name>:     file format ...",
  # and its symbols as "address flags section<TAB>size [.hidden ]name".
  /^@@file / { file = substr($0, 8); next }
  /:[ \t]+file format / { member = $0; sub(/:[ \t]+file format.*$/, "", member); next }
  NF >= 2 && length($1) > 25 {
    flags = substr($1, 18, 7); section = substr($1, 26)
    if (section == "*UND*" || section == "*ABS*" || section == "*COM*") next
    name = $2; sub(/^[0-9a-f]+ /, "", name); sub(/^(\.hidden|\.protected|\.internal) /, "", name)
    name = plain(name)
    where = (member == file ? file : file ":" member)
    # The first flag column is l, g or u (local, global, unique), the second w (weak).
    if (substr(flags, 2, 1) == "w" && section ~ /^\.(text|data|bss|rodata|data\.rel|data\.rel\.ro|data\.rel\.local|tdata|tbss)$/) {
      weak[name] = weak[name] " " where
      if (standins != "" && file != standins) outside[name] = outside[name] " " where
    }
    else if (substr(flags, 1, 1) == "g")
      strong[name] = strong[name] " " where
  }
  # The name without its parameter list and what follows it (const, &).
  function plain(n,   i, depth, c) {
    sub(/( const| volatile| &&| &)+$/, "", n)
    if (substr(n, length(n)) != ")") return n
    depth = 0
    for (i = length(n); i > 0; --i) {
      c = substr(n, i, 1)
      if (c == ")") ++depth
      else if (c == "(" && --depth == 0) break
    }
    return i > 1 ? substr(n, 1, i - 1) : n
  }
  END {
    bad = 0
    for (n in weak) if (n in strong) {
      printf "weak and strong definitions of %s\n  weak:  %s\n  strong:%s\n", n, weak[n], strong[n]
      bad = 1
    }
    for (n in outside) {
      printf "weak definition of %s outside the stand-ins:%s\n", n, outside[n]
      bad = 1
    }
    exit bad
  }'
