#!/usr/bin/env bash
# The real program under its own Xvfb (and openbox, where installed) with a big note: a text file of
# 300,000 lines is opened from the command line, words are typed at its start and, after Ctrl+End, at
# its end, and Ctrl+S writes both into the file as RTF.
# Usage: big_note.sh PROGRAM
set -euo pipefail
program=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null ||
    { echo "SKIP: Xvfb or xdotool missing"; exit 77; }

. "$(dirname "$0")/x_session.sh"

start_session

note=$work/zeilen.txt
seq -f "Zeile %.0f" 1 300000 >"$note"

(cd "$work" && exec "$program" "$note") &
pid=$!
wait_for "the frame" window_named "Tolvane Notizen"
# The note is shown once the program stops working: its CPU time stands still for a second.
cpu() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
last=-1
for _ in $(seq 120); do
    now=$(cpu)
    [ "$now" = "$last" ] && break
    last=$now
    sleep 1
done
frame=$(window_named "Tolvane Notizen" | head -1)
xdotool windowactivate --sync "$frame" 2>/dev/null || xdotool windowfocus --sync "$frame"
xdotool key ctrl+Home
xdotool type --delay 20 "Anfang "
xdotool key ctrl+End
xdotool type --delay 20 " Ende"
xdotool key ctrl+s

for _ in $(seq 300); do
    head -c 5 "$note" | grep -q '{\\rtf' && tail -c 20 "$note" | grep -q 'Ende' && break
    sleep 0.1
done
head -c 5 "$note" | grep -q '{\\rtf' || fail "Ctrl+S did not write the note as RTF"
grep -q 'Anfang Zeile 1\\par' "$note" || fail "the words typed at the start are not at the start"
# The file ended with a line break: the last paragraph is the empty one after "Zeile 300000".
# Lines of RTF end in CR LF.
end=$(tail -c 60 "$note" | tr -d '\r\n')
case $end in *'Zeile 300000\par'*'Ende}') ;; *) fail "the words typed at the end are not at the end: $end" ;; esac
[ "$(grep -c 'Zeile' "$note")" -ge 300000 ] || fail "lines were lost"
echo "PASS"
