#!/usr/bin/env bash
# The real program under its own Xvfb and openbox, worked with the keyboard and the mouse as a user
# would: find (Ctrl+F, Enter, F3, Shift+F3), "Alle ersetzen" (Ctrl+H), undo and Ctrl+Y; the font dialog
# twice, each time typed into from its first field; a press on a menu bar item dragged to an entry and
# released there; Ctrl+W and Ctrl+Q asking as Esc does. Each step is read back from the saved file.
# Usage: keys_find.sh PROGRAM RTFDUMP
set -euo pipefail
program=$1
rtfdump=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/x_session.sh"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v openbox >/dev/null ||
    { echo "SKIP: Xvfb, xdotool or openbox missing"; exit 77; }

# AT-SPI (item positions, names) talks over a session bus of its own.
if [ -z "${TOLVANE_E2E_IN_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
    export TOLVANE_E2E_IN_BUS=1
    exec dbus-run-session -- "$0" "$@"
fi
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && /usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    { echo "SKIP: no D-Bus session or pyatspi"; exit 77; }
atspi="/usr/bin/python3 $here/atspi_menus.py"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

work=$(mktemp -d)
xvfb=
wm=
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work" "$work.log"
    return 0
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    [ -f "$work/notiz.txt" ] && "$rtfdump" --runs "$work/notiz.txt" 2>&1 | head -8
    xdotool search --onlyvisible --name '' 2>/dev/null | while read -r w; do echo "window: $(xdotool getwindowname "$w")"; done
    echo "focus: $(xdotool getwindowfocus getwindowname 2>/dev/null)"
    [ -n "${TOLVANE_E2E_SHOT:-}" ] && import -window root "$TOLVANE_E2E_SHOT" 2>/dev/null
    tail -20 "$work.log" 2>/dev/null
    exit 1
}
focused_is() { [ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = "$1" ]; }
wait_focus() { wait_for "the keyboard focus on '$1'" focused_is "$1"; sleep 0.2; }
text_is() { [ "$("$rtfdump" "$work/notiz.txt" 2>/dev/null)" = "$1" ]; }
# Ctrl+S and the saved text.
saved_as() {
    xdotool key ctrl+s
    wait_for "the note saved as '$1'" text_is "$1"
}

export HOME=$work LC_ALL=C.UTF-8
start_x
setxkbmap -layout de -variant nodeadkeys 2>/dev/null || true
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
wait_for "openbox" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
(cd "$work" && exec "$program") >"$work.log" 2>&1 &
pid=$!
wait_for "the frame" window_named "Tolvane Notizen"
wait_focus "Tolvane Notizen"
$atspi bars >/dev/null || fail "the menu bars have no name"

xdotool type --delay 30 "rot grün rot blau rot"
xdotool key ctrl+s
wait_for "the save dialog" window_named "Speichern unter"
wait_focus "Speichern unter"
xdotool key ctrl+a
xdotool type --delay 10 "$work/notiz"
xdotool key Return
wait_for "the first save" text_is "rot grün rot blau rot"
wait_focus "Tolvane Notizen"

# Find: Ctrl+F, the text, Enter finds the first and again the next; Esc back to the note, whose typing
# replaces the selected match. F3 finds the next, Shift+F3 the one before.
xdotool key ctrl+Home ctrl+f
wait_for "Suchen" window_named "Suchen"
wait_focus "Suchen"
xdotool type --delay 30 "rot"
xdotool key Return Return Escape
wait_focus "Tolvane Notizen"
xdotool type --delay 30 "ROT"
saved_as "rot grün ROT blau rot"
xdotool key F3
xdotool type --delay 30 "lila"
saved_as "rot grün ROT blau lila"
xdotool key shift+F3
xdotool type --delay 30 "Rot"
saved_as "rot grün Rot blau lila"

# Replace all: Ctrl+H, the text to find is kept, Tab to the replacement, Alt+A. One undo step takes it
# back, Ctrl+Y does it again.
xdotool key ctrl+h
wait_for "Ersetzen" window_named "Ersetzen"
wait_focus "Ersetzen"
xdotool key Tab
xdotool type --delay 30 "gelb"
xdotool key alt+a Escape
wait_focus "Tolvane Notizen"
saved_as "gelb grün gelb blau lila"
xdotool key ctrl+z
saved_as "rot grün Rot blau lila"
xdotool key ctrl+y
saved_as "gelb grün gelb blau lila"

# The font dialog twice, typed into at once: Tab Tab Tab goes from the face to the size field.
xdotool key ctrl+a
for size in 12 10; do
    xdotool key alt+z
    sleep 0.3
    xdotool key s
    wait_for "the font dialog" window_named "Schriftart"
    wait_focus "Schriftart"
    [ "$size" = 10 ] && { $atspi fontlists >/dev/null || fail "the font lists have no names"; }
    xdotool key Tab Tab Tab
    xdotool type --delay 30 "$size"
    xdotool key Return
    wait_focus "Tolvane Notizen"
done
$atspi nowindow "Schriftart" >/dev/null || fail "the closed font dialog is still a window of the program"
xdotool key ctrl+s
wait_for "the size saved" sh -c "'$rtfdump' --runs '$work/notiz.txt' | grep -q 'size=10[] ]'"

# Press on "Zeichen", drag to "Rechts", release: the entry runs.
read -r x y _ < <($atspi item Zeichen)
xdotool mousemove "$x" "$y" mousedown 1
wait_for "Zeichen to open" $atspi popup Zeichen
read -r ex ey < <($atspi entry Zeichen Rechts)
for step in 1 2 3 4; do
    xdotool mousemove $((x + (ex - x) * step / 4)) $((y + (ey - y) * step / 4))
    sleep 0.05
done
xdotool mouseup 1
wait_for "the drop-down to close" sh -c "! $atspi popup Zeichen"
xdotool key ctrl+s
wait_for "the paragraph right-aligned" sh -c "'$rtfdump' --runs '$work/notiz.txt' | grep -q 'align=right'"

# Ctrl+W asks as Esc does: Esc there keeps the note. Ctrl+Q asks as "Beenden" does; "Nein" ends the run.
xdotool type --delay 30 "!"
xdotool key ctrl+w
wait_for "the question" window_named "Bestätigung"
wait_focus "Bestätigung"
xdotool key Escape
wait_focus "Tolvane Notizen"
kill -0 "$pid" || fail "Ctrl+W, cancelled, ended the program"
xdotool key ctrl+q
wait_for "the question" window_named "Bestätigung"
wait_focus "Bestätigung"
xdotool key alt+n
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
wait "$pid" || fail "the program ended with an error"
pid=
text_is "gelb grün gelb blau lila" || fail "the unsaved '!' reached the file"
echo "PASS"
