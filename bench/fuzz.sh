#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for a given time or number of executions, each from
# its committed corpus, and prints one line a target: executions, coverage (edges), corpus size
# and whether anything was found. Found inputs stay under build/fuzz/findings/<target>/.
# Usage: bench/fuzz.sh [seconds per target, default 600] [runs per target, default 10000000] [target...]
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
runs=${2:-10000000}
shift $(($# > 2 ? 2 : $#))
cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j 4 >/dev/null || exit 1

targets=("$@")
if ((${#targets[@]} == 0)); then
  for corpus in fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi
printf '%-18s %12s %8s %8s %s\n' target runs edges corpus found
failed=0
for target in "${targets[@]}"; do
  findings="build/fuzz/findings/$target"
  work="build/fuzz/work/$target"
  mkdir -p "$findings" "$work"
  dictionary=()
  case $target in
    strict_json | update_records | bridge_call | release_manifest) dictionary=(-dict=fuzz/dict/json.dict) ;;
    web_url) dictionary=(-dict=fuzz/dict/url.dict) ;;
  esac
  log="$work/log.txt"
  "build/fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -runs="$runs" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" "${dictionary[@]}" \
    "$work" "fuzz/corpus/$target" >"$log" 2>&1
  status=$?
  done_runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  units=$(grep -o 'corp: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  found=none
  if [ "$status" -ne 0 ]; then
    found="exit $status, see $log"
    failed=$((failed + 1))
  fi
  printf '%-18s %12s %8s %8s %s\n' "$target" "${done_runs:-?}" "${edges:-?}" "${units:-?}" "$found"
done
exit $((failed > 0))
