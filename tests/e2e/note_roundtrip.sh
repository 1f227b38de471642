#!/usr/bin/env bash
# The real program under its own Xvfb, worked with the keyboard and the mouse as a user would: once
# without a window manager and once under openbox. Keys are typed right after start-up and right after
# the save dialog, the open dialog and the close question, with no help from the test to put the focus
# anywhere. Also: Alt keys in a note, the menu bar at the bottom of the screen, no dialog window left
# behind, and the menus as a screen reader sees them (AT-SPI).
# Usage: note_roundtrip.sh PROGRAM RTFDUMP
set -euo pipefail
program=$1
rtfdump=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/x_session.sh"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "SKIP: Xvfb or xdotool missing"; exit 77; }

# AT-SPI talks over a session bus of its own.
if [ -z "${TOLVANE_E2E_IN_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
    export TOLVANE_E2E_IN_BUS=1
    exec dbus-run-session -- "$0" "$@"
fi
atspi=
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    atspi="/usr/bin/python3 $here/atspi_menus.py"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
fi

work=
xvfb=
wm=
pid=
stop_all() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    [ -n "$work" ] && rm -rf "$work" "$work.log"
    pid= wm= xvfb= work=
    return 0
}
trap stop_all EXIT

fail() {
    echo "FAIL ($session): $*"
    if [ -n "$work" ]; then
        for f in "$work"/*; do [ -f "$f" ] && echo "$f: $("$rtfdump" "$f" 2>&1 | head -3)"; done
        [ -n "$pid" ] && { kill -0 "$pid" 2>/dev/null && echo "program running" || echo "program gone"; }
        xdotool search --onlyvisible --name '' 2>/dev/null | while read -r w; do echo "window: $(xdotool getwindowname "$w")"; done
        tail -20 "$work.log" 2>/dev/null
    fi
    # A picture of the screen for whoever looks into it.
    [ -n "${TOLVANE_E2E_SHOT:-}" ] && import -window root "$TOLVANE_E2E_SHOT" 2>/dev/null
    exit 1
}
no_window_named() { ! window_named "$1" >/dev/null 2>&1; }
# The keyboard focus arrives where the user expects it, with no help from the test.
focused_is() { [ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = "$1" ]; }
wait_focus() { wait_for "the keyboard focus on '$1'" focused_is "$1"; }
saved_text_is() { [ "$("$rtfdump" "$1" 2>/dev/null)" = "$2" ]; }
# Only the frame is left on screen: no dialog, no completion list, no drop-down.
only_the_frame() { [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" = 1 ]; }
expect_single_window() { wait_for "the dialog's windows to go" only_the_frame; }

run_session() { # run_session none|openbox
    session=$1
    work=$(mktemp -d)
    export HOME=$work LC_ALL=C.UTF-8
    start_x
    # A German keymap holds the umlauts, so xdotool need not remap keys on the fly while typing them
    # (a remap can race with the program reading the keymap and lose a character).
    setxkbmap -layout de -variant nodeadkeys 2>/dev/null || true
    kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start"
    if [ "$session" = openbox ]; then
        command -v openbox >/dev/null || { echo "SKIP ($session): openbox missing"; stop_all; return 0; }
        openbox --sm-disable >/dev/null 2>&1 &
        wm=$!
        wait_for "openbox" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
    fi

    (cd "$work" && exec "$program") >"$work.log" 2>&1 &
    pid=$!
    wait_for "the frame" window_named "Tolvane Notizen"
    local frame
    frame=$(window_named "Tolvane Notizen" | head -1)
    # No taskbar button: the frame asks the window manager to leave it out of the taskbar.
    if command -v xprop >/dev/null; then
        xprop -id "$frame" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
            fail "the frame does not skip the taskbar"
    fi

    # Typed right after start-up.
    wait_focus "Tolvane Notizen"
    sleep 0.3
    xdotool type --delay 30 "Grüße aus Köln"
    # Alt with a letter types nothing: no item has Q; Alt+D opens "Datei", Esc closes it again.
    xdotool key alt+q
    if [ -n "$atspi" ]; then
        $atspi tree "Ohne Namen" >/dev/null || fail "the accessibility tree"
        xdotool key alt+d
        wait_for "Alt+D to open Datei" $atspi popup Datei
        xdotool key Escape
        wait_for "Esc to close Datei" sh -c "! $atspi popup Datei"
        edge_of_screen "$frame"
    fi
    [ -n "${NODRAG:-}" ] || drag_by_title "$frame"

    # Esc closes the note: "&Ja" (the default button) saves it, the save dialog takes the name.
    xdotool key Escape
    wait_for "the question" window_named "Bestätigung"
    wait_focus "Bestätigung"
    xdotool key Return
    wait_for "the save dialog" window_named "Speichern unter"
    wait_focus "Speichern unter"
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 10 "$work/brief"
    xdotool key Return
    wait_for "the saved file" saved_text_is "$work/brief.txt" "Grüße aus Köln"
    # Saved in the size shown on screen: the note's 8 points.
    runs=$("$rtfdump" --runs "$work/brief.txt")
    grep -q '\[font=MS Sans Serif size=8\] "Grüße aus Köln"' <<<"$runs" || fail "saved runs are '$runs'"
    expect_single_window

    # Right after the save dialog the frame has the keys: its own "Datei", "Öffnen".
    wait_focus "Tolvane Notizen"
    xdotool key alt+d
    sleep 0.3
    xdotool key Down Return
    wait_for "the open dialog" window_named "Öffnen"
    wait_focus "Öffnen"
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 10 "$work/brief.txt"
    xdotool key Return
    wait_for "the reopened note" window_named "Tolvane Notizen"
    expect_single_window

    # Right after the open dialog the note has the keys: add a word at the start, save by closing.
    wait_focus "Tolvane Notizen"
    sleep 0.3
    xdotool key ctrl+Home
    xdotool type --delay 20 "Neu: "
    xdotool key Escape
    wait_for "the second question" window_named "Bestätigung"
    wait_focus "Bestätigung"
    xdotool key Return
    wait_for "the file saved again" saved_text_is "$work/brief.txt" "Neu: Grüße aus Köln"
    expect_single_window

    # Right after the close question: a new note through the frame's menu takes typed text, so
    # closing it asks again; "&Nein" drops it.
    wait_focus "Tolvane Notizen"
    xdotool key alt+d
    sleep 0.3
    xdotool key Return
    sleep 0.5
    xdotool type --delay 20 "Entwurf"
    xdotool key Escape
    wait_for "the third question" window_named "Bestätigung"
    wait_focus "Bestätigung"
    xdotool key alt+n
    wait_for "the question to go" no_window_named "Bestätigung"
    expect_single_window

    # Esc on the empty frame ends the run.
    wait_focus "Tolvane Notizen"
    xdotool key Escape
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end"
    wait "$pid" || fail "the program ended with an error"
    pid=
    [ "$(ls "$work")" = "brief.txt" ] || fail "unexpected files: $(ls "$work")"
    stop_all
    echo "PASS ($session)"
}

# The note's bar a few pixels above the bottom of the screen: one click on "Datei" opens its
# drop-down above the item and runs nothing; Esc leaves the bar at rest, and the next click opens it.
edge_of_screen() {
    local frame=$1 x y top
    read -r x y top < <($atspi item Datei)
    eval "$(xdotool getwindowgeometry --shell "$frame")"
    local home_x=$X home_y=$Y
    xdotool windowmove "$frame" "$X" $((Y + 768 - 30 - top))
    wait_for "the frame at the bottom" sh -c "$atspi item Datei | awk '{ exit !(\$3 == 738) }'"
    read -r x y top < <($atspi item Datei)
    xdotool mousemove "$x" "$y" click 1
    wait_for "Datei to open" $atspi popup Datei
    local px py pw ph
    read -r px py pw ph _ < <($atspi popup Datei)
    [ $((py + ph)) -le "$top" ] || fail "the drop-down at the bottom does not open above its item ($py+$ph, item at $top)"
    sleep 0.5
    no_window_named "Druckeinrichtung" && no_window_named "Drucken" && no_window_named "Bestätigung" ||
        fail "one click on Datei ran a command"
    kill -0 "$pid" || fail "one click on Datei ended the program"
    xdotool key Escape
    wait_for "Esc to close Datei" sh -c "! $atspi popup Datei"
    xdotool click 1
    wait_for "the click after Esc to open Datei" $atspi popup Datei
    xdotool key Escape
    wait_for "Esc to close Datei" sh -c "! $atspi popup Datei"
    xdotool mousemove 5 5
    xdotool windowmove "$frame" "$home_x" "$home_y"
    sleep 0.3
}

# Dragging the title band moves the frame: by hand without a window manager, by openbox under it.
drag_by_title() {
    local frame=$1
    eval "$(xdotool getwindowgeometry --shell "$frame")"
    local x0=$X y0=$Y
    xdotool mousemove $((X + 150)) $((Y + 12)) mousedown 1
    for step in 1 2 3 4; do xdotool mousemove $((X + 150 + 15 * step)) $((Y + 12 + 10 * step)); sleep 0.05; done
    xdotool mouseup 1
    sleep 0.3
    eval "$(xdotool getwindowgeometry --shell "$frame")"
    [ $((X - x0)) -ge 50 ] && [ $((X - x0)) -le 70 ] && [ $((Y - y0)) -ge 30 ] && [ $((Y - y0)) -le 50 ] ||
        fail "dragging the title band moved the frame by $((X - x0)),$((Y - y0)), not 60,40"
    xdotool mousemove 5 5
}

run_session none
run_session openbox
echo "PASS"
