#!/usr/bin/env bash
# Verifies one minisign signature over a 150 MB file with the updater's verifier and with
# `minisign -V`, in one run on the release build, and prints the ratio last.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

cmake --preset release >/dev/null
cmake --build --preset release --target minisign_verify_bench

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
head -c 157286400 /dev/urandom >"$work/package.bin"
minisign -G -W -f -p "$work/bench.pub" -s "$work/bench.key" >/dev/null
minisign -S -s "$work/bench.key" -m "$work/package.bin" -x "$work/package.bin.minisig" -t "benchmark package" >/dev/null

"$root/build/release/bench/minisign_verify_bench" "$work/package.bin" "$work/package.bin.minisig" "$work/bench.pub" "$@"
