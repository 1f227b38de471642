#!/usr/bin/env bash
# The real program under its own Xvfb: a Word-like note with a bulleted list, a numbered list with a
# sublist and tabbed columns is opened from the command line, and one screenshot shows where the ink
# is: the red text after every list mark starts at its item's indent, as a red word after a tab to a
# stop at the same place does, and the blue numbers after right tab stops end in one column, whatever
# the paragraphs' indents. Then Ctrl+S, and the saved note holds the same lists and tab stops.
# Usage: lists_tabs.sh PROGRAM RTFDUMP
set -euo pipefail
program=$1
rtfdump=$2
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null ||
    { echo "SKIP: Xvfb, xdotool or ImageMagick missing"; exit 77; }

. "$(dirname "$0")/x_session.sh"

start_session

# Items at 720 twips (48 px) and 1440 twips (96 px); red words after a tab to 720 and 1440 twips;
# blue numbers right-aligned at 5000 twips (333 px) under indents of 0 and 360 twips.
cat >"$work/liste.rtf" <<'EOF'
{\rtf1\ansi\deff0\deftab720{\fonttbl{\f0\fswiss Arial;}{\f1\ftech\fcharset2 Symbol;}}
{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}
{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc23\levelfollow0{\leveltext\'01\u-3913 ?;}{\levelnumbers;}\f1\fi-360\li720}{\listlevel\levelnfc23\levelfollow0{\leveltext\'01o;}{\levelnumbers;}\fi-360\li1440}\listid1}
{\list\listtemplateid2{\listlevel\levelnfc0\levelfollow0\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720}{\listlevel\levelnfc4\levelfollow0\levelstartat1{\leveltext\'02\'01);}{\levelnumbers\'01;}\fi-360\li1440}\listid2}}
{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}{\listoverride\listid2\listoverridecount0\ls2}}
\f0\fs28\pard\fi-360\li720\ls1\ilvl0{\listtext\f1\'b7\tab}{\cf1 Brot}\par
{\listtext\f1\'b7\tab}{\cf1 Butter}\par
\pard\fi-360\li1440\ls1\ilvl1{\cf1 Salz}\par
\pard\fi-360\li720\ls2\ilvl0{\cf1 Eins}\par
{\cf1 Zwei}\par
\pard\fi-360\li1440\ls2\ilvl1{\cf1 Unter}\par
\pard\tx720 A\tab{\cf1 Spalte}\par
\pard\li360\tx1440 B\tab{\cf1 Weiter}\par
\pard\tqr\tldot\tx5000 Brot\tab{\cf2 12}\par
\pard\li360\tqr\tldot\tx5000 K\'e4se\tab{\cf2 1234}\par
}
EOF

(cd "$work" && exec "$program" "$work/liste.rtf") &
pid=$!
wait_for "the frame" window_named "Tolvane Notizen"
sleep 2
xdotool key ctrl+End
sleep 0.5
import -window root -depth 8 "$work/shot.ppm"
[ -n "${LISTS_SHOT:-}" ] && import -window root "$LISTS_SHOT"
python3 - "$work/shot.ppm" <<'EOF'
import sys

data = open(sys.argv[1], "rb").read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    start = pos
    while not data[pos:pos + 1].isspace():
        pos += 1
    fields.append(data[start:pos])
width, height = int(fields[1]), int(fields[2])
pixels = data[pos + 1:]

def lines(test):
    """Per band of rows with ink of the test's colour: (top, leftmost x, rightmost x)."""
    bands, current = [], None
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        xs = [x for x in range(width) if test(row[3 * x], row[3 * x + 1], row[3 * x + 2])]
        if xs:
            if current is None:
                current = [y, min(xs), max(xs)]
            else:
                current[1], current[2] = min(current[1], min(xs)), max(current[2], max(xs))
        elif current is not None:
            bands.append(tuple(current))
            current = None
    return bands

red = lines(lambda r, g, b: r > 160 and g < 90 and b < 90)
blue = lines(lambda r, g, b: b > 160 and r < 90 and g < 90)
print("red", red)
print("blue", blue)
if len(red) != 8 or len(blue) != 2:
    sys.exit("FAIL: expected 8 red and 2 blue lines, found %d and %d" % (len(red), len(blue)))
# Items of the first level, and the word after a tab to 720 twips, start together; so do the
# second level's items and the word after a tab to 1440 twips, 48 px further right.
first = [red[i][1] for i in (0, 1, 3, 4, 6)]
second = [red[i][1] for i in (2, 5, 7)]
if max(first) - min(first) > 2 or max(second) - min(second) > 2:
    sys.exit("FAIL: text after marks and tabs does not line up: %s %s" % (first, second))
if abs(min(second) - min(first) - 48) > 3:
    sys.exit("FAIL: the sublist is not half an inch further in: %s %s" % (first, second))
if abs(blue[0][2] - blue[1][2]) > 2:
    sys.exit("FAIL: right-aligned numbers end apart: %s" % (blue,))
if abs(blue[0][2] - first[0] - (333 - 48)) > 4:
    sys.exit("FAIL: the right stop is not at 5000 twips: %s %s" % (blue, first))
EOF

xdotool key ctrl+s
sleep 1.5
"$rtfdump" --runs "$work/liste.rtf" >"$work/after.txt" 2>/dev/null
grep -c " list=" "$work/after.txt" | grep -qx 6 || fail "the saved note lost list items: $(cat "$work/after.txt")"
grep -q 'mark\] "1\.	"' "$work/after.txt" || fail "the saved note lost the numbers"
grep -q "tab=R5000\." "$work/after.txt" || fail "the saved note lost its right tab stop with dots"
echo "PASS"
