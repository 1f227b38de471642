#!/usr/bin/env bash
# The real program under its own Xvfb (and openbox, where installed): a note file with a centred and a
# right-aligned paragraph is opened through the frame's menu, in a note without word wrap, and one
# screenshot shows where the ink is: the centred line in the middle of the view, the right-aligned
# one at its right edge.
# Usage: align_nowrap.sh PROGRAM
set -euo pipefail
program=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null ||
    { echo "SKIP: Xvfb, xdotool or ImageMagick missing"; exit 77; }

. "$(dirname "$0")/x_session.sh"

start_session

# Red centred, blue right-aligned, large enough to find.
printf '%s' '{\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}' \
    '\f0\fs48\qc\cf1 Mitte\par\qr\cf2 Rechts\par\ql\cf0 Text}' >"$work/ausrichtung.rtf"

(cd "$work" && exec "$program") &
pid=$!

focus_named() { xdotool windowactivate --sync "$(window_named "$1" | head -1)" 2>/dev/null || xdotool windowfocus --sync "$(window_named "$1" | head -1)"; }

wait_for "the frame" window_named "Tolvane Notizen"
sleep 0.5
focus_named "Tolvane Notizen"
# The frame's own "Datei" menu, then "Öffnen": the first note holds the keyboard.
frame=$(window_named "Tolvane Notizen" | head -1)
eval "$(xdotool getwindowgeometry --shell "$frame")"
xdotool mousemove $((X + 32)) $((Y + 37)) click 1
sleep 0.5
xdotool mousemove $((X + 51)) $((Y + 82)) click 1
wait_for "the open dialog" window_named "Öffnen"
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 10 "$work/ausrichtung.rtf"
xdotool key Return
sleep 1
# The caret to the end, so that it does not stand beside the line whose view edges are measured.
xdotool key ctrl+End
sleep 0.5

import -window root -depth 8 "$work/shot.ppm"
[ -n "${ALIGN_SHOT:-}" ] && import -window root "$ALIGN_SHOT"
python3 - "$work/shot.ppm" <<'EOF'
import sys

data = open(sys.argv[1], "rb").read()
# Binary PPM: "P6", width, height, maximum, then RGB bytes.
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    start = pos
    while not data[pos:pos + 1].isspace():
        pos += 1
    fields.append(data[start:pos])
width, height = int(fields[1]), int(fields[2])
if fields[0] != b"P6" or int(fields[3]) != 255:
    sys.exit("FAIL: the screenshot is no 8-bit PPM")
pixels = data[pos + 1:]

def rgb(x, y):
    i = (y * width + x) * 3
    return pixels[i], pixels[i + 1], pixels[i + 2]

def ink(test):
    xs, ys = [], []
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        for x in range(width):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            if test(r, g, b):
                xs.append(x)
                ys.append(y)
    if not xs:
        sys.exit("FAIL: no ink of the paragraph on the screen")
    return min(xs), max(xs), min(ys), max(ys)

def view_edges(box):
    # The white of the view on a row just above the line's ink, from the ink outwards.
    left, right, top, _ = box
    y = top - 2
    white = lambda x: min(rgb(x, y)) > 245
    x0 = (left + right) // 2
    if not white(x0):
        sys.exit("FAIL: no view background above the ink at %d,%d" % (x0, y))
    l = x0
    while l > 0 and white(l - 1):
        l -= 1
    r = x0
    while r < width - 1 and white(r + 1):
        r += 1
    return l, r

centre = ink(lambda r, g, b: r > 180 and g < 90 and b < 90)
right = ink(lambda r, g, b: b > 180 and r < 90 and g < 90)
l, r = view_edges(centre)
middle = (centre[0] + centre[1]) / 2
print("view %d..%d, centred ink %d..%d, right ink %d..%d" % (l, r, centre[0], centre[1], right[0], right[1]))
if abs(middle - (l + r) / 2) > 3:
    sys.exit("FAIL: the centred line is not in the middle of the view")
l2, r2 = view_edges(right)
if not (r2 - 10 <= right[1] <= r2):
    sys.exit("FAIL: the right-aligned line does not end at the view's right edge")
if right[0] - l2 < (r2 - l2) / 2:
    sys.exit("FAIL: the right-aligned line starts in the left half of the view")
EOF

echo "PASS"
