#!/usr/bin/env bash
# Runs a command under an X display, a session bus and a runtime folder of its own, so that
# desktop suites running side by side (here or in another checkout) never see one another's
# windows, tray items, notifications or single-instance name. The bus is on the tests' bus
# configuration: it starts no service installed on the machine (a notification daemon, a tray
# host, a file manager), so only what a suite starts itself answers there. The X server picks a free display
# number itself (-displayfd), so parallel starts cannot collide on one. It never resets when its
# last client leaves (-noreset): a reset rebuilds the screen and the keyboard map, and a program
# started in that moment finds no usable display.
# Usage: own-display.sh <command> [arguments...]; ends with the command's status.
set -uo pipefail
folder=$(mktemp -d)
server=
command_pid=
finish() {
  [ -n "$command_pid" ] && kill -- -"$command_pid" 2>/dev/null && wait "$command_pid" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$folder"
}
trap finish EXIT
# Ended from outside (a time-out), the command and the server go with it.
trap 'exit 143' TERM INT HUP

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$folder/display" 2>"$folder/server.log" &
server=$!
for _ in $(seq 300); do  # at most 30 s on a busy machine
  [ -s "$folder/display" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    cat "$folder/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$folder/display" ]; then
  echo "own-display.sh: the X server did not start" >&2
  exit 1
fi
DISPLAY=":$(tr -d '[:space:]' <"$folder/display")"
XDG_RUNTIME_DIR="$folder/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export DISPLAY XDG_RUNTIME_DIR
# A process group of its own, so that an early end reaches everything the command started.
set -m
dbus-run-session --config-file="$(dirname "$0")/session-bus.conf" -- "$@" &
command_pid=$!
set +m
wait "$command_pid"
status=$?
command_pid=
if ! kill -0 "$server" 2>/dev/null; then
  echo "own-display.sh: the X server ended while the command ran:" >&2
  cat "$folder/server.log" >&2
  server=
fi
exit "$status"
