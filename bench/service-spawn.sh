#!/usr/bin/env bash
# The local service's start beside a minimal spawn-and-read program, in one run; also the whole
# program's exec-to-ready time (under Xvfb when there is no display). Release build.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target service_spawn_bench tarnwey_installation
bench=build/release/bench/service_spawn_bench
if [ -n "${DISPLAY:-}" ]; then
  "$bench" "$@"
else
  GSETTINGS_BACKEND=memory xvfb-run -a dbus-run-session -- "$bench" "$@"
fi
