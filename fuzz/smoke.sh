#!/usr/bin/env bash
# The regression run of one fuzz target: its committed corpus, then a fixed number of mutations
# from a fixed seed, so two runs do the same work. New inputs go to a scratch folder, never into
# the corpus. Usage: smoke.sh <target> <corpus folder> <runs> <max input length> [dictionary]
set -uo pipefail
target=$1
corpus=$2
runs=$3
max_len=$4
dictionary=${5:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
options=(-seed=1 -runs="$runs" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048
         -artifact_prefix="$scratch/" -print_final_stats=1)
[ -n "$dictionary" ] && options+=(-dict="$dictionary")
"$target" "${options[@]}" "$scratch" "$corpus"
status=$?
if [ "$status" -ne 0 ]; then
  for found in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-*; do
    [ -e "$found" ] && echo "input that failed ($found): $(od -An -c "$found" | head -c 600)"
  done
fi
exit "$status"
