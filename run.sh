#!/usr/bin/env bash
# Installs what is missing, builds and starts the program. Without a display it runs the program
# under its own Xvfb, saves a screenshot and stops it again.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2
program=build/bin/tolvane-notizen
if [ -n "${DISPLAY:-}" ]; then
  exec "$program"
fi
shot="$PWD/build/screenshot.png"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$pid" "$xvfb" 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display "$program" &
pid=$!
sleep 4
DISPLAY=$display import -window root "$shot"
echo "No display: the program ran under Xvfb; screenshot saved to $shot"
