#!/usr/bin/env bash
# A Word-like file with a table, opened in the real program as a user would: the caret goes down into
# the first cell, Tab selects the next cell, new text replaces it, Shift+Tab and Tab go back and forth,
# Ctrl+S saves. LibreOffice then shows the same table with the new text.
# Usage: table_edit.sh PROGRAM RTFDUMP FIXTURE
set -euo pipefail
program=$1
rtfdump=$2
fixture=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/x_session.sh"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "SKIP: Xvfb or xdotool missing"; exit 77; }
command -v soffice >/dev/null || { echo "SKIP: LibreOffice missing"; exit 77; }

start_session
cp "$fixture" "$work/tabelle.rtf"
cp "$fixture" "$work/vorher.rtf"
(cd "$work" && exec "$program" "$work/tabelle.rtf") >"$work/log" 2>&1 &
pid=$!
wait_for "the frame" window_named "Tolvane Notizen"
frame=$(window_named "Tolvane Notizen" | head -1)
xdotool windowactivate --sync "$frame" 2>/dev/null || xdotool windowfocus --sync "$frame"
sleep 1
xdotool key ctrl+Home Down Tab
xdotool type --delay 50 "Neu"
xdotool key Tab shift+Tab Tab Tab
xdotool type --delay 50 "Rechts"
xdotool key ctrl+s
saved() { "$rtfdump" "$work/tabelle.rtf" 2>/dev/null | grep -qx "Rechts"; }
wait_for "the save" saved

"$rtfdump" "$work/tabelle.rtf" | grep -qx "Neu" || fail "the new text is not in a paragraph of its own"
"$rtfdump" "$work/tabelle.rtf" | grep -qx "Rechts" || fail "the second cell's text is missing"
! "$rtfdump" "$work/tabelle.rtf" | grep -q "Spalte B" || fail "the selected cell's text was not replaced"

(cd "$work" && soffice -env:UserInstallation=file://$work/profile --headless --convert-to 'html:HTML (StarWriter)' \
    --outdir "$work/out" vorher.rtf tabelle.rtf >/dev/null 2>&1) || fail "LibreOffice did not convert"
# The tables' tags (rows, cells, spans, widths, borders) are the same; the words are the new ones.
tags() { grep -o '<\(/\?\)\(table\|tr\|td\)[^>]*>' "$1" | sed 's/ *style="[^"]*padding[^"]*"//' ; }
[ "$(tags "$work/out/vorher.html")" = "$(tags "$work/out/tabelle.html")" ] || fail "LibreOffice shows another table"
grep -q "Neu" "$work/out/tabelle.html" && grep -q "Rechts" "$work/out/tabelle.html" || fail "LibreOffice lacks the new text"
echo "PASS"
