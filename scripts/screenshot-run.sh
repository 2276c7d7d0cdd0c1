#!/usr/bin/env bash
# Inside a virtual display: starts the program, waits until its window has shown the page,
# saves a screenshot of the screen and ends the program with an ordinary exit request.
set -uo pipefail
program=$1
screenshot=$2

"$program" &
pid=$!

shown=""
for _ in $(seq 1 120); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "Tarnwey ended before its window appeared (status $?)" >&2
    exit 1
  fi
  if xdotool search --onlyvisible --name '^Tarnwey$' >/dev/null 2>&1; then
    shown=yes
    break
  fi
  sleep 0.5
done
if [ -z "$shown" ]; then
  echo "Tarnwey's window did not appear within a minute" >&2
  kill -TERM "$pid"
  wait "$pid"
  exit 1
fi

# The page signs in, loads the workspace and opens its event stream after the window appears.
sleep "${TARNWEY_SCREENSHOT_DELAY:-8}"
import -window root "$screenshot"
echo "Screenshot saved to $screenshot"

kill -TERM "$pid"
wait "$pid"
