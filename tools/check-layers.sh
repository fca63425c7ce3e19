#!/usr/bin/env bash
# Checks that the include arrows of core/ run down the floors of
# docs/layers.md. Three rules:
#   ui     no file of the areas below core/ui includes a core/ui header,
#          unless docs/ui-drawers.txt lists it (a file that draws user
#          interface for real); a listed file that no longer includes one,
#          or that is missing, fails too, so the list can only shrink;
#   base   core/base includes only core/base and platform headers;
#   files  core/scene/files includes only core/base, core/scene,
#          core/standins and platform headers.
# Usage: tools/check-layers.sh [--root DIR] [--report-only RULE,...]
# DIR is the source tree (default: the one this script sits in). A rule
# named in --report-only prints what it finds and does not fail.
# Only quoted includes count; <...> headers are the system's. A quoted
# include without a folder names a file beside the includer; ".." steps
# are folded first, and one left over (a path relative to the includer's
# folder) fails the base and scene-reader rules.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
reportOnly=","
while [ $# -gt 0 ]; do
  case "$1" in
    --root) root="$2"; shift 2 ;;
    --report-only) reportOnly=",$2,"; shift 2 ;;
    *) echo "usage: $0 [--root DIR] [--report-only RULE,...]" >&2; exit 2 ;;
  esac
done
cd "$root"

# The areas below core/ui.
belowUi=(base scene model anim special formats postscript net VRML renderfront view)
drawers="docs/ui-drawers.txt"

# Every quoted include of the given folders as "file<TAB>line<TAB>header".
includes() {
  local dirs=()
  for d in "$@"; do [ -d "$d" ] && dirs+=("$d"); done
  [ ${#dirs[@]} -eq 0 ] && return 0
  find "${dirs[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.inc' \) \
    -print0 | sort -z | xargs -0 -r awk '
      match($0, /^[ \t]*#[ \t]*include[ \t]*"[^"]+"/) {
        h = substr($0, RSTART, RLENGTH); sub(/^[^"]*"/, "", h); sub(/"$/, "", h)
        printf "%s\t%d\t%s\n", FILENAME, FNR, fold(h)
      }
      # "a/b/../c" is "a/c": a path cannot climb past a rule.
      function fold(h,   n, part, out, i, k) {
        n = split(h, part, "/"); k = 0
        for (i = 1; i <= n; ++i) {
          if (part[i] == "..") { if (k > 0) --k; else out[++k] = ".." }
          else if (part[i] != ".") out[++k] = part[i]
        }
        h = out[1]
        for (i = 2; i <= k; ++i) h = h "/" out[i]
        return h
      }'
}

failed=0
# report RULE MESSAGE: one finding of a rule.
report() {
  if [[ "$reportOnly" == *",$1,"* ]]; then
    echo "layers ($1, not enforced yet): $2"
  else
    echo "layers ($1): $2"
    failed=1
  fi
}

# The files the drawer list names: the first word of each line, without
# blank lines and # comments.
listed=()
if [ -f "$drawers" ]; then
  while read -r path _; do
    case "$path" in ''|'#'*) continue ;; esac
    listed+=("$path")
  done < "$drawers"
fi
isListed() {
  local p
  for p in "${listed[@]+"${listed[@]}"}"; do [ "$p" = "$1" ] && return 0; done
  return 1
}

# Rule ui.
uiDirs=()
for a in "${belowUi[@]}"; do uiDirs+=("core/$a"); done
uiIncluders=" "
while IFS=$'\t' read -r file line header; do
  [[ "$header" == core/ui/* ]] || continue
  uiIncluders+="$file "
  isListed "$file" || report ui "$file:$line includes $header and is not in $drawers"
done < <(includes "${uiDirs[@]}")
for p in "${listed[@]+"${listed[@]}"}"; do
  below=0
  for a in "${belowUi[@]}"; do [[ "$p" == "core/$a/"* ]] && below=1; done
  if [ ! -f "$p" ]; then
    report ui "$drawers names $p, which does not exist"
  elif [ $below -eq 0 ]; then
    report ui "$drawers names $p, which is not below core/ui"
  elif [[ "$uiIncluders" != *" $p "* ]]; then
    report ui "$drawers names $p, which includes no core/ui header: take it off the list"
  fi
done

# onlyFrom RULE FOLDER ALLOWED...: every include of FOLDER starts with one
# of the allowed prefixes (or names a file beside its includer).
onlyFrom() {
  local rule="$1" dir="$2"; shift 2
  local file line header ok p
  while IFS=$'\t' read -r file line header; do
    ok=0
    [[ "$header" != */* ]] && ok=1
    for p in "$@"; do [[ "$header" == "$p"* ]] && ok=1; done
    [[ "$header" == *..* ]] && ok=0
    [ $ok -eq 1 ] || report "$rule" "$file:$line includes $header"
  done < <(includes "$dir")
}
onlyFrom base core/base core/base/ platform/
onlyFrom files core/scene/files core/base/ core/scene/ core/standins/ platform/

exit $failed
