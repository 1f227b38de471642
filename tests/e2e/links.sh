#!/usr/bin/env bash
# The real program under its own Xvfb: a note with links opens; Ctrl+click on an https link hands it
# to the desktop's handler (a stand-in xdg-open that writes down what it was given), Ctrl+click on a
# file: link and a plain click on the https link hand over nothing; Ctrl+S keeps both links.
# Usage: links.sh PROGRAM RTFDUMP
set -euo pipefail
program=$1
rtfdump=$2
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null ||
    { echo "SKIP: Xvfb, xdotool or ImageMagick missing"; exit 77; }

. "$(dirname "$0")/x_session.sh"

work=$(mktemp -d)
xvfb=
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=
fail() {
    echo "FAIL: $*"
    [ -n "${TOLVANE_E2E_SHOT:-}" ] && import -window root "$TOLVANE_E2E_SHOT" 2>/dev/null
    cat "$work/program.log" 2>/dev/null || true
    exit 1
}

# The desktop's handler: Qt looks for xdg-open first.
mkdir "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/opened.txt"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

# The links in colours of their own, so that a picture of the screen shows where they are.
printf '%s' '{\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue255;\red255\green0\blue0;}\f0\fs48 '\
'{\field{\*\fldinst HYPERLINK "https://example.org/seite"}{\fldrslt {\ul\cf1 WWWWW}}} und '\
'{\field{\*\fldinst HYPERLINK "file:///etc/passwd"}{\fldrslt {\cf2 MMMMM}}}\par}' >"$work/links.rtf"

start_x
(cd "$work" && exec "$program" links.rtf >"$work/program.log" 2>&1) &
pid=$!
wait_for "the frame" window_named "Tolvane Notizen"
sleep 1.5

# Where the screen shows a colour: the middle of its pixels, as "X Y".
find_colour() { # find_colour R G B
    import -window root "$work/shot.png"
    convert "$work/shot.png" "$work/shot.ppm"
    python3 - "$work/shot.ppm" "$@" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[pos:end])
    pos = end
pos += 1
width, height = int(fields[1]), int(fields[2])
want = bytes(int(v) for v in sys.argv[2:5])
xs, ys = [], []
for y in range(height):
    row = data[pos + y * width * 3:pos + (y + 1) * width * 3]
    start = row.find(want)
    while start >= 0:
        if start % 3 == 0:
            xs.append(start // 3)
            ys.append(y)
        start = row.find(want, start + 1)
if not xs:
    sys.exit(1)
print((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)
EOF
}

blue=$(find_colour 0 0 255) || fail "the https link is not shown"
red=$(find_colour 255 0 0) || fail "the file: link is not shown"
[ -n "${TOLVANE_E2E_SHOT:-}" ] && cp "$work/shot.png" "$TOLVANE_E2E_SHOT"

# A plain click places the caret only.
read -r x y <<<"$blue"
xdotool mousemove "$x" "$y" click 1
sleep 0.7
[ ! -e "$work/opened.txt" ] || fail "a plain click opened $(cat "$work/opened.txt")"
# Ctrl+click on the file: link opens nothing, on the https link its target.
read -r x y <<<"$red"
xdotool mousemove "$x" "$y" keydown ctrl click 1 keyup ctrl
sleep 0.7
[ ! -e "$work/opened.txt" ] || fail "a file: link opened $(cat "$work/opened.txt")"
read -r x y <<<"$blue"
xdotool mousemove "$x" "$y" keydown ctrl click 1 keyup ctrl
opened_is() { [ "$(cat "$work/opened.txt" 2>/dev/null)" = "https://example.org/seite" ]; }
wait_for "the https link to open" opened_is

# Saved, both links are still fields with their targets.
saved_links() { "$rtfdump" --runs "$work/links.rtf" 2>/dev/null | grep -c '^  link \(https://example.org/seite\|file:///etc/passwd\)$' | grep -qx 2; }
xdotool key End type --delay 30 'x'
xdotool key ctrl+s
saved_text() { [ "$("$rtfdump" "$work/links.rtf" 2>/dev/null)" = "WWWWW und MMMMMx" ]; }
wait_for "the note saved" saved_text
saved_links || fail "the saved note lost its links: $("$rtfdump" --runs "$work/links.rtf" 2>&1)"
echo "PASS"
