#!/usr/bin/env bash
# Remakes the README's screenshots of the real window (docs/screenshot-*.png) through the run
# command's screenshot road, on a fresh demonstration data directory and without a display.
# The clicks are points of the 1280 x 840 window on the seeded workspace. The data directory is
# this script's own: TARNWEY_DEMO_DATA may name the user's demonstration data, which it must not
# wipe.
set -euo pipefail
cd "$(dirname "$0")/.."
export TARNWEY_DEMO_DATA="$(pwd)/build/readme-demo-data"
rm -rf "$TARNWEY_DEMO_DATA"
unset DISPLAY WAYLAND_DISPLAY

open_workflow='key ctrl+k; sleep 1; type Q3; sleep 1; key Return; sleep 3'
declare -A views=(
  [conversation]='key ctrl+k; sleep 1; type CSV; sleep 1; key Return; sleep 3'
  [workflow]="$open_workflow; click 380 164; sleep 2; move 1100 300"
  [preview]="$open_workflow; click 363 536; sleep 3; move 1200 60; sleep 1"
)
# The first start seeds the data directory; the views are taken on later starts.
TARNWEY_SCREENSHOT_FILE="$(pwd)/build/screenshot.png" bash scripts/run.sh
mkdir -p docs
for view in conversation workflow preview; do
  shot="$(pwd)/build/screenshot-$view.png"
  TARNWEY_SCREENSHOT_DELAY=10 TARNWEY_SCREENSHOT_FILE="$shot" TARNWEY_SCREENSHOT_STEPS="${views[$view]}" bash scripts/run.sh
  convert "$shot" -resize 1024x -strip -colors 192 "PNG8:docs/screenshot-$view.png"
done
