#!/usr/bin/env bash
# The real program under its own Xvfb and openbox, with what documents hold besides text, as a user
# meets it: a picture copied in another program is pasted, saved and there again after reopening; a
# Word document with pictures and links opens and saves them all; Ctrl+click opens web and mail links
# with the desktop's handler and nothing else; Tab moves between a table's cells, and the edited table
# is saved as a table that LibreOffice reads.
# Usage: rich_content.sh PROGRAM RTFDUMP CLIPSOURCE WORD_DOCUMENT
# With TOLVANE_E2E_SHOTS set to a folder, the screenshots are kept there.
set -euo pipefail
program=$1
rtfdump=$2
clipsource=$3
word=$4
here=$(cd "$(dirname "$0")" && pwd)
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v convert >/dev/null ||
    { echo "SKIP: Xvfb, xdotool or ImageMagick missing"; exit 77; }
. "$here/x_session.sh"

start_session
export XDG_RUNTIME_DIR=
helper=
fail() {
    echo "FAIL: $*"
    tail -20 "$work/program.log" 2>/dev/null || true
    [ -n "${TOLVANE_E2E_SHOTS:-}" ] && import -window root "$TOLVANE_E2E_SHOTS/failed.png" 2>/dev/null
    exit 1
}
stop_program() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    pid=
    return 0
}
trap 'stop_program; [ -n "$helper" ] && kill "$helper" 2>/dev/null; end_session' EXIT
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
# pixels PICTURE COLOUR: how many pixels of the picture have exactly that colour.
pixels() { convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:int(mean*w*h+0.5)]' info:; }
# first_of_lines PICTURE COLOUR: "x y" of the first pixel of that colour on each band of lines.
first_of_lines() {
    convert "$1" -alpha off txt:- | awk -v c="$2" 'toupper($0) ~ c {
        split($1, p, /[,:]/); x = p[1]; y = p[2];
        if (last == "" || y > last + 4) print x + 3, y + 2; last = y }'
}
picts() { grep -o '\\pict[^a-z]' "$1" | wc -l; }

# 1. A picture copied in another program, pasted, saved, reopened.
convert -size 64x48 xc:'#ff0000' "$work/rot.png"
printf '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Bild: \\par}' >"$work/bild.rtf"
"$clipsource" "$work/rot.png" >"$work/clip.log" 2>&1 &
helper=$!
wait_for "the picture on the clipboard" grep -q bereit "$work/clip.log"
start_program bild.rtf
xdotool key ctrl+End ctrl+v
sleep 0.5
xdotool key ctrl+s
wait_for "the picture saved" grep -q pngblip "$work/bild.rtf"
kill "$helper" 2>/dev/null
helper=
start_program bild.rtf
shot reopened
red=$(pixels "$work/reopened.png" '#FF0000')
[ "$red" -ge $((64 * 48 * 9 / 10)) ] || fail "the reopened picture shows $red red pixels, not 64 x 48"

# 2. A Word document with pictures and links: opened, shown, saved with every picture and link.
cp "$word" "$work/word.rtf"
before=$(picts "$work/word.rtf")
links=$(grep -c 'HYPERLINK' "$work/word.rtf" || true)
start_program word.rtf
shot word
xdotool key ctrl+End Return ctrl+s
wait_for "the document saved" grep -q 'Tolvane' "$work/word.rtf"
[ "$(picts "$work/word.rtf")" -eq "$before" ] || fail "saved $(picts "$work/word.rtf") pictures of $before"
[ "$(grep -c 'HYPERLINK' "$work/word.rtf" || true)" -ge "$links" ] || fail "links lost on saving"

# 3. Ctrl+click on links: web and mail addresses go to the desktop's handler, nothing else does.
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

# 4. A table: Tab moves to the next cell and selects it; the edit is saved as a table.
cat >"$work/tabelle.rtf" <<'RTF'
{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24
\trowd\trgaph108\trleft-108\clbrdrt\brdrs\clbrdrl\brdrs\clbrdrb\brdrs\clbrdrr\brdrs\cellx2000\clbrdrt\brdrs\clbrdrl\brdrs\clbrdrb\brdrs\clbrdrr\brdrs\cellx4000
\pard\intbl eins\cell zwei\cell\row
\trowd\trgaph108\trleft-108\clbrdrt\brdrs\clbrdrl\brdrs\clbrdrb\brdrs\clbrdrr\brdrs\cellx2000\clbrdrt\brdrs\clbrdrl\brdrs\clbrdrb\brdrs\clbrdrr\brdrs\cellx4000
\pard\intbl drei\cell vier\cell\row
\pard Ende\par}
RTF
start_program tabelle.rtf
xdotool key ctrl+Home Tab
xdotool type --delay 30 X
xdotool key Tab
xdotool type --delay 30 Y
shot table
xdotool key ctrl+s
wait_for "the table saved" grep -q 'Y' "$work/tabelle.rtf"
text=$("$rtfdump" "$work/tabelle.rtf" | tr '\n' '|')
[ "$text" = "eins|X|Y|vier|Ende|" ] || fail "the table reads back as '$text'"
if command -v soffice >/dev/null; then
    (cd "$work" && soffice -env:UserInstallation="file://$work/lo" --headless --convert-to html tabelle.rtf >/dev/null 2>&1) ||
        fail "LibreOffice cannot convert the saved table"
    cells=$(grep -o '<td' "$work/tabelle.html" | wc -l)
    [ "$cells" -eq 4 ] || fail "LibreOffice reads $cells cells in the saved table"
    grep -q '<table' "$work/tabelle.html" || fail "LibreOffice reads no table"
fi
echo "PASS"
