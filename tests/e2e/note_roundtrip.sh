#!/usr/bin/env bash
# The real program under its own Xvfb, worked with the keyboard as a user would: type a note with
# umlauts, save it under a name while closing, open it again, add to it, save again, exit.
# Usage: note_roundtrip.sh PROGRAM RTFDUMP
set -euo pipefail
program=$1
rtfdump=$2
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "SKIP: Xvfb or xdotool missing"; exit 77; }

work=$(mktemp -d)
display=:$((200 + $$ % 500))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export DISPLAY=$display HOME=$work LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

(cd "$work" && exec "$program") &
pid=$!

wait_for() { # wait_for DESCRIPTION COMMAND...
    local what=$1; shift
    for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    echo "FAIL: timed out waiting for $what"; exit 1
}
window_named() { xdotool search --onlyvisible --name "^$1\$"; }
focus_named() { xdotool windowactivate --sync "$(window_named "$1" | head -1)" 2>/dev/null || xdotool windowfocus --sync "$(window_named "$1" | head -1)"; }

wait_for "the frame" window_named "Tolvane Notizen"
# No taskbar button: the frame asks the window manager to leave it out of the taskbar.
if command -v xprop >/dev/null; then
    xprop -id "$(window_named "Tolvane Notizen" | head -1)" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
        { echo "FAIL: the frame does not skip the taskbar"; exit 1; }
fi
focus_named "Tolvane Notizen"
sleep 0.5
xdotool type --delay 20 "Grüße aus Köln"
sleep 0.3

# Esc closes the note: "&Ja" (the default button) saves it, the save dialog takes the name.
xdotool key Escape
wait_for "the question" window_named "Bestätigung"
focus_named "Bestätigung"
xdotool key Return
wait_for "the save dialog" window_named "Speichern unter"
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 10 "$work/brief"
xdotool key Return
wait_for "the saved file" test -s "$work/brief.txt"
text=$("$rtfdump" "$work/brief.txt")
[ "$text" = "Grüße aus Köln" ] || { echo "FAIL: saved text is '$text'"; exit 1; }
# Saved in the size shown on screen: the note's 8 points.
runs=$("$rtfdump" --runs "$work/brief.txt")
grep -q '\[font=MS Sans Serif size=8\] "Grüße aus Köln"' <<<"$runs" || { echo "FAIL: saved runs are '$runs'"; exit 1; }

# Open it again through the frame's own menu.
sleep 0.5
focus_named "Tolvane Notizen"
xdotool key alt+d
sleep 0.3
xdotool key Down Return
wait_for "the open dialog" window_named "Öffnen"
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 10 "$work/brief.txt"
xdotool key Return
sleep 1

# Click into the reopened note, as a user would (without a window manager nothing hands the focus
# back to the frame after the dialog), go to the start and add a word; save by closing again.
frame=$(window_named "Tolvane Notizen" | head -1)
eval "$(xdotool getwindowgeometry --shell "$frame")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
sleep 0.3
xdotool key ctrl+Home
xdotool type --delay 20 "Neu: "
xdotool key Escape
wait_for "the second question" window_named "Bestätigung"
focus_named "Bestätigung"
xdotool key Return
for _ in $(seq 50); do
    text=$("$rtfdump" "$work/brief.txt")
    [ "$text" = "Neu: Grüße aus Köln" ] && break
    sleep 0.1
done
[ "$text" = "Neu: Grüße aus Köln" ] || { echo "FAIL: resaved text is '$text'"; exit 1; }

# Esc on the empty frame ends the run.
sleep 0.3
focus_named "Tolvane Notizen"
xdotool key Escape
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL: the program did not end"; exit 1; fi
wait "$pid" || { echo "FAIL: the program ended with an error"; exit 1; }
pid=
echo "PASS"
