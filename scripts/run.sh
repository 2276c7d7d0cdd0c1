#!/usr/bin/env bash
# Builds the program and runs it on a seeded demonstration state: a data directory that the
# stand-in local service fills with a demonstration workspace the first time it starts.
# Without a display it runs under Xvfb, saves a screenshot of the window to
# build/screenshot.png (or the file TARNWEY_SCREENSHOT_FILE names) and ends the program again;
# TARNWEY_SCREENSHOT_STEPS picks the view (see scripts/screenshot-run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

cmake --preset release
cmake --build --preset release --target tarnwey_installation

program="$root/build/release/installation/Tarnwey"
data_dir="${TARNWEY_DEMO_DATA:-$root/build/demo-data}"
mkdir -p "$data_dir"
export TARNWEY_DATA_DIR="$data_dir"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

screenshot="${TARNWEY_SCREENSHOT_FILE:-$root/build/screenshot.png}"
echo "No display: running under Xvfb and saving a screenshot to $screenshot"
GSETTINGS_BACKEND=memory exec xvfb-run -a -s "-screen 0 1440x900x24" \
  dbus-run-session -- bash scripts/screenshot-run.sh "$program" "$screenshot"
