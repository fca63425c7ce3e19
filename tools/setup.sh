#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing. Each area lists its packages in tools/packages/<area>.txt (one
# name a line, '#' starts a comment). Packages that only the benchmarks use
# sit in tools/packages/bench/<area>.txt and come with `tools/setup.sh bench`.
set -euo pipefail
cd "$(dirname "$0")"

shopt -s nullglob
lists=(packages/*.txt)
if [ "${1:-}" = bench ]; then
  lists+=(packages/bench/*.txt)
fi
wanted=$(cat "${lists[@]}" 2>/dev/null | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)
missing=()
for p in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
