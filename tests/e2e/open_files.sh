#!/usr/bin/env bash
# The real program under its own Xvfb (and, with "openbox", a window manager): files named at start
# open as notes, a second start hands its file over to the first frame and ends, a file dragged from
# another program opens, and Ctrl+S writes a note's file.
# Usage: open_files.sh PROGRAM RTFDUMP DRAGSOURCE [openbox]
set -euo pipefail
program=$1
rtfdump=$2
dragsource=$3
wm=${4:-}
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "SKIP: Xvfb or xdotool missing"; exit 77; }
if [ "$wm" = openbox ]; then command -v openbox >/dev/null || { echo "SKIP: openbox missing"; exit 77; }; fi

. "$(dirname "$0")/x_session.sh"

work=$(mktemp -d)
xvfb=
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=
start_x
if [ "$wm" = openbox ]; then
    openbox >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
fi

fail() { echo "FAIL: $*"; cat "$work/program.log" 2>/dev/null || true; exit 1; }
frame() { xdotool search --onlyvisible --name '^Tolvane Notizen$' | head -1; }
focus_frame() { xdotool windowactivate --sync "$(frame)" 2>/dev/null || xdotool windowfocus --sync "$(frame)"; sleep 0.3; }
text_is() { [ "$("$rtfdump" "$1" 2>/dev/null)" = "$2" ]; }
# saves_as FILE TEXT: types a character into the active note, saves it with Ctrl+S and reads it back.
type_and_save() {
    focus_frame
    xdotool type --delay 30 "$1"
    xdotool key ctrl+s
}

printf '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Alpha {\\b fett}\\par}' >"$work/a.rtf"
printf 'Beta\n' >"$work/b.txt"
printf 'Gamma\n' >"$work/c.txt"
printf 'Delta\n' >"$work/d.txt"

# Files named at start: both notes, the later one active; no empty note besides them.
(cd "$work" && exec "$program" a.rtf b.txt >"$work/program.log" 2>&1) &
first=$!
pids+=($first)
wait_for "the frame" frame
sleep 1
type_and_save 1
wait_for "b.txt saved" text_is "$work/b.txt" "1Beta"
xdotool key Escape
sleep 0.3
type_and_save 2
wait_for "a.rtf saved" text_is "$work/a.rtf" "2Alpha fett"
xdotool key Escape
sleep 0.3

# A second start hands c.txt to the first frame and ends.
(cd "$work" && exec "$program" c.txt >"$work/second.log" 2>&1) &
second=$!
pids+=($second)
for _ in $(seq 100); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second" 2>/dev/null && fail "the second start did not end"
wait "$second" || fail "the second start ended with an error"
[ "$(xdotool search --onlyvisible --name '^Tolvane Notizen$' | wc -l)" -eq 1 ] || fail "more than one frame"
sleep 0.5
type_and_save 3
wait_for "c.txt saved" text_is "$work/c.txt" "3Gamma"

# d.txt dragged from another program onto the note opens as a note of its own.
"$dragsource" "$work/d.txt" >/dev/null 2>&1 &
pids+=($!)
wait_for "the drag source" xdotool search --onlyvisible --name '^Ziehquelle$'
source_window=$(xdotool search --onlyvisible --name '^Ziehquelle$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$source_window")"
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
sleep 0.3
xdotool mousedown 1
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$(frame)")"
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((X + WIDTH * step / 16)) $((Y + HEIGHT * step / 16))
    sleep 0.1
done
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2 + 20))
sleep 0.5
xdotool mouseup 1
sleep 1
type_and_save 4
wait_for "d.txt saved" text_is "$work/d.txt" "4Delta"
# The note the text was dropped on did not take the file's address as text.
text_is "$work/c.txt" "3Gamma" || fail "c.txt changed: $("$rtfdump" "$work/c.txt")"

# Close d and c; Esc on the empty frame then ends the run (no note was left behind).
focus_frame
xdotool key Escape
sleep 0.3
focus_frame
xdotool key Escape
sleep 0.3
focus_frame
xdotool key Escape
for _ in $(seq 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && { import -window root "$work/left.png" 2>/dev/null || true; fail "the program did not end: a note was left"; }
wait "$first" || fail "the program ended with an error"
echo "PASS"
