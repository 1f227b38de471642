#!/usr/bin/env bash
# The real program under its own Xvfb and openbox: the note asks for help, the help window comes up and
# is closed with Alt+F4, and the keys typed next reach the note (openbox hands the focus to no window of
# its own accord; the editor takes it back when the help program reports the closed window).
# Usage: help_keys_e2e.sh PROGRAM
set -euo pipefail
program=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v openbox >/dev/null ||
    { echo "SKIP: Xvfb, xdotool or openbox missing"; exit 77; }

. "$(dirname "$0")/../e2e/x_session.sh"

work=$(mktemp -d)
xvfb=
pid=
wm=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=$work
start_x
openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5

printf '%s' '{\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}}\f0 Anfang\par}' >"$work/notiz.rtf"
(cd "$work" && exec "$program" "$work/notiz.rtf") &
pid=$!

wait_for "the frame" window_named "Tolvane Notizen"
sleep 1
# The note's menu item "Hilfe" (Alt+H) opens its topic in the help program's window.
xdotool key alt+h
wait_for "the help window" window_named "Tolvane Notizen - Hilfe"
help=$(window_named "Tolvane Notizen - Hilfe" | head -1)
xdotool windowactivate --sync "$help" 2>/dev/null || true
sleep 0.5
[ "$(xdotool getactivewindow)" = "$help" ] || fail "the help window does not have the keys"
xdotool key alt+F4
for _ in $(seq 50); do window_named "Tolvane Notizen - Hilfe" >/dev/null 2>&1 || break; sleep 0.1; done
window_named "Tolvane Notizen - Hilfe" >/dev/null 2>&1 && fail "Alt+F4 left the help window open"
sleep 1
# Typed at once, without a click: the keys go to the note, which saves them.
xdotool key ctrl+End
xdotool type --delay 20 "Zurueck"
xdotool key ctrl+s
for _ in $(seq 50); do grep -q Zurueck "$work/notiz.rtf" && break; sleep 0.1; done
grep -q Zurueck "$work/notiz.rtf" || fail "the keys typed after the help window closed did not reach the note"
[ -n "${HELP_KEYS_SHOT:-}" ] && import -window root "$HELP_KEYS_SHOT"
echo "PASS"
