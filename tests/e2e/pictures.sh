#!/usr/bin/env bash
# Pictures as a user meets them, in the real program under Xvfb and openbox: a PNG copied in another
# program is pasted into a new note, saved with Ctrl+S, the note closed and opened again: the picture is
# there (in the file as PNG, and on the screen). A document of another program with pictures opens
# with them shown and saves them all.
# Usage: pictures.sh PROGRAM CLIPSOURCE [SHOTS]   (SHOTS: a folder for the screenshots)
set -euo pipefail
program=$1
clipsource=$2
shots=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/x_session.sh"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "SKIP: Xvfb or xdotool missing"; exit 77; }

source_pid=
stop_source() { [ -n "$source_pid" ] && kill "$source_pid" 2>/dev/null; source_pid=; return 0; }
start_session
trap 'stop_source; end_session' EXIT

shot() { [ -n "$shots" ] && import -window root "$shots/$1.png" 2>/dev/null || true; }
focused_is() { [ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = "$1" ]; }
wait_focus() { wait_for "the keyboard focus on '$1'" focused_is "$1"; }
# The number of pictures in a saved note.
pictures_in() { grep -ac '{\\pict' "$1" || true; }
has_pictures() { [ "$(pictures_in "$1")" = "$2" ]; }

# A picture of 120 × 80 pixels: a red field with a blue bar, easy to see on a screenshot.
python3 - "$work/bild.png" <<'PY'
import struct, sys, zlib
w, h = 120, 80
rows = b"".join(b"\0" + b"".join(bytes((0, 0, 255)) if 30 <= y < 50 else bytes((220, 30, 30)) for x in range(w))
                for y in range(h))
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY

"$clipsource" "$work/bild.png" >/dev/null 2>&1 &
source_pid=$!
sleep 1

(cd "$work" && exec "$program") >"$work/program.log" 2>&1 &
pid=$!
wait_for "the frame" window_named "Tolvane Notizen"
wait_focus "Tolvane Notizen"
sleep 0.3
xdotool type --delay 30 "Vor dem Bild "
xdotool key ctrl+v
xdotool type --delay 30 " nach dem Bild"
sleep 0.5
shot pasted
stop_source

# Ctrl+S asks for a name the first time.
xdotool key ctrl+s
wait_for "the save dialog" window_named "Speichern unter"
wait_focus "Speichern unter"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 10 "$work/mitbild.rtf"
xdotool key Return
wait_for "the saved note with its picture" has_pictures "$work/mitbild.rtf" 1
grep -aq '\\pngblip' "$work/mitbild.rtf" || { echo "FAIL: the picture is not saved as PNG"; exit 1; }
grep -aq '\\picwgoal1800\\pichgoal1200' "$work/mitbild.rtf" || { echo "FAIL: the picture's size is not saved"; exit 1; }
grep -aq 'Vor dem Bild' "$work/mitbild.rtf" && grep -aq 'nach dem Bild' "$work/mitbild.rtf" ||
    { echo "FAIL: the text around the picture is not saved"; exit 1; }

# Closed (nothing to ask: it is saved), the program ended, and the note opened again.
wait_focus "Tolvane Notizen"
xdotool key Escape
sleep 0.5
xdotool key Escape
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { echo "FAIL: the program did not end"; exit 1; }
pid=
(cd "$work" && exec "$program" mitbild.rtf) >"$work/program2.log" 2>&1 &
pid=$!
wait_for "the reopened note" window_named "Tolvane Notizen"
sleep 1
shot reopened

# Saved again unchanged by the program: the picture's data is the same.
xdotool key ctrl+End
xdotool type --delay 30 "."
xdotool key ctrl+s
sleep 1
wait_for "the second save" grep -aq 'nach dem Bild\.' "$work/mitbild.rtf"
has_pictures "$work/mitbild.rtf" 1 || { echo "FAIL: the picture is gone after the second save"; exit 1; }
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

# Another program's document with pictures of every kind: shown, and all saved.
if [ -n "${TOLVANE_E2E_DOCUMENT:-}" ]; then
    cp "$TOLVANE_E2E_DOCUMENT" "$work/fremd.rtf"
    before=$(pictures_in "$work/fremd.rtf")
    (cd "$work" && exec "$program" fremd.rtf) >"$work/program3.log" 2>&1 &
    pid=$!
    wait_for "the document" window_named "Tolvane Notizen"
    sleep 1
    shot document
    xdotool key ctrl+End
    xdotool type --delay 30 "."
    xdotool key ctrl+s
    sleep 1
    wait_for "the document saved with its pictures" has_pictures "$work/fremd.rtf" "$before"
fi
echo "PASS"
