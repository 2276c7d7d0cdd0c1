#!/usr/bin/env bash
# Inside a virtual display: starts the program, waits until its window has shown the page,
# saves a screenshot of the window and ends the program with an ordinary exit request.
#
# TARNWEY_SCREENSHOT_STEPS picks another view than the start page: what a person would do in the
# window before the screenshot, one step per line or separated by ";":
#   key <keys>     presses keys, e.g. "key ctrl+k" (xdotool key names)
#   type <text>    types text
#   click <x> <y>  clicks at a point of the window
#   move <x> <y>   moves the pointer to a point of the window (off a hovered control)
#   sleep <s>      waits, e.g. for a reply to stream
set -uo pipefail
program=$1
screenshot=$2

"$program" &
pid=$!

window=""
for _ in $(seq 1 120); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "Tarnwey ended before its window appeared (status $?)" >&2
    exit 1
  fi
  window=$(xdotool search --onlyvisible --name '^Tarnwey$' 2>/dev/null | head -n 1)
  if [ -n "$window" ]; then
    break
  fi
  sleep 0.5
done
if [ -z "$window" ]; then
  echo "Tarnwey's window did not appear within a minute" >&2
  kill -TERM "$pid"
  wait "$pid"
  exit 1
fi

# The page signs in, loads the workspace and opens its event stream after the window appears.
sleep "${TARNWEY_SCREENSHOT_DELAY:-8}"

run_step() {
  local verb=$1
  shift
  case "$verb" in
    key) xdotool key --clearmodifiers "$@" ;;
    type) xdotool type --delay 60 -- "$*" ;;
    click) xdotool mousemove --window "$window" "$1" "$2" click 1 ;;
    move) xdotool mousemove --window "$window" "$1" "$2" ;;
    sleep) sleep "$1" ;;
    *) echo "Unknown screenshot step: $verb" >&2; return 1 ;;
  esac
}

if [ -n "${TARNWEY_SCREENSHOT_STEPS:-}" ]; then
  xdotool windowfocus "$window"
  while IFS= read -r step; do
    read -r -a words <<<"$step"
    [ "${#words[@]}" -eq 0 ] && continue
    run_step "${words[@]}" || { kill -TERM "$pid"; wait "$pid"; exit 1; }
    sleep 0.5
  done < <(printf '%s\n' "$TARNWEY_SCREENSHOT_STEPS" | tr ';' '\n')
fi

import -window "$window" "$screenshot"
echo "Screenshot saved to $screenshot"

kill -TERM "$pid"
wait "$pid"
