#!/usr/bin/env bash
# The real program under its own Xvfb and openbox with a document another program wrote: a Word
# document with pictures (PNG, metafiles) and links opens, shows its pictures and saves every picture
# and link again; Ctrl+click opens web and mail links with the desktop's handler and nothing else
# (javascript:, file:), and a plain click opens nothing.
# Usage: word_document.sh PROGRAM RTFDUMP WORD_DOCUMENT
# With TOLVANE_E2E_SHOTS set to a folder, the screenshots are kept there.
set -euo pipefail
program=$1
rtfdump=$2
word=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v convert >/dev/null ||
    { echo "SKIP: Xvfb, xdotool or ImageMagick missing"; exit 77; }
. "$here/x_session.sh"

start_session
export XDG_RUNTIME_DIR=
fail() {
    echo "FAIL: $*"
    tail -20 "$work/program.log" 2>/dev/null || true
    [ -n "${TOLVANE_E2E_SHOTS:-}" ] && import -window root "$TOLVANE_E2E_SHOTS/failed.png" 2>/dev/null
    exit 1
}
stop_program() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    pid=
    return 0
}
trap 'stop_program; end_session' EXIT
frame() { xdotool search --onlyvisible --name '^Tolvane Notizen$' | head -1; }
focus_frame() { xdotool windowactivate --sync "$(frame)" 2>/dev/null || xdotool windowfocus --sync "$(frame)"; sleep 0.3; }
start_program() { # start_program FILE
    stop_program
    (cd "$work" && exec "$program" "$1" >>"$work/program.log" 2>&1) &
    pid=$!
    wait_for "the frame" frame
    sleep 1.5
    focus_frame
}
shot() { # shot NAME: a picture of the screen in $work/NAME.png (kept when asked)
    import -window root "$work/$1.png"
    [ -n "${TOLVANE_E2E_SHOTS:-}" ] && cp "$work/$1.png" "$TOLVANE_E2E_SHOTS/" || true
}
# first_of_lines PICTURE COLOUR: "x y" of the first pixel of that colour on each band of lines.
first_of_lines() {
    convert "$1" -alpha off txt:- | awk -v c="$2" 'toupper($0) ~ c {
        split($1, p, /[,:]/); x = p[1]; y = p[2];
        if (last == "" || y > last + 4) print x + 3, y + 2; last = y }'
}
picts() { grep -o '\\pict[^a-z]' "$1" | wc -l; }

# 1. A Word document with pictures and links: opened, shown, saved with every picture and link.
cp "$word" "$work/word.rtf"
before=$(picts "$work/word.rtf")
links=$(grep -o 'HYPERLINK' "$work/word.rtf" | wc -l)
start_program word.rtf
shot word
sum=$(md5sum <"$work/word.rtf")
changed() { [ "$(md5sum <"$work/word.rtf")" != "$sum" ]; }
xdotool key ctrl+End Return ctrl+s
wait_for "the document saved" changed
[ "$(picts "$work/word.rtf")" -eq "$before" ] || fail "saved $(picts "$work/word.rtf") pictures of $before"
[ "$(grep -o 'HYPERLINK' "$work/word.rtf" | wc -l)" -ge "$links" ] || fail "links lost on saving"

# 2. Ctrl+click on links: web and mail addresses go to the desktop's handler, nothing else does.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$@" >>"%s/opened.log"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
cat >"$work/links.rtf" <<'RTF'
{\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue255;}\f0\fs28
{\field{\*\fldinst HYPERLINK "https://example.org/seite"}{\fldrslt {\cf1\ul Webseite}}}\par
{\field{\*\fldinst HYPERLINK "javascript:alert(1)"}{\fldrslt {\cf1\ul Skript}}}\par
{\field{\*\fldinst HYPERLINK "file:///etc/passwd"}{\fldrslt {\cf1\ul Datei}}}\par
{\field{\*\fldinst HYPERLINK "mailto:post@example.org"}{\fldrslt {\cf1\ul Post}}}\par
}
RTF
start_program links.rtf
shot links
mapfile -t spots < <(first_of_lines "$work/links.png" '#0000FF')
[ "${#spots[@]}" -ge 4 ] || fail "found ${#spots[@]} blue links on the screen, not 4"
read -r x y <<<"${spots[0]}"
xdotool mousemove "$x" "$y" click 1 # a plain click only places the caret
sleep 0.5
for spot in "${spots[@]:0:4}"; do
    read -r x y <<<"$spot"
    xdotool mousemove "$x" "$y" keydown ctrl click 1 keyup ctrl
    sleep 0.5
done
sleep 1
opened=$(cat "$work/opened.log" 2>/dev/null || true)
[ "$opened" = "$(printf 'https://example.org/seite\nmailto:post@example.org')" ] ||
    fail "opened: '$opened'"

echo "PASS"
