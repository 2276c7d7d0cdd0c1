#!/usr/bin/env bash
# Builds the program and runs it on a seeded demonstration state. Without a display it runs under
# Xvfb and saves a screenshot of the window to build/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
npm run --silent build:web
cmake --preset release
cmake --build --preset release
echo "The desktop program is not wired up yet; the build is in build/release." >&2
