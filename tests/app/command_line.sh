#!/usr/bin/env bash
# The real program's command line: help and version without a display, and file names that look like
# Qt's options are opened as files, never taken as options.
# Usage: command_line.sh PROGRAM
set -euo pipefail
program=$1
work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -m 700 "$work/run"
export HOME=$work XDG_RUNTIME_DIR=$work/run LC_ALL=C.UTF-8

# Help and version need no display.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help) || fail "--help failed: $?"
grep -q '^Aufruf: tolvane-notizen' <<<"$out" || fail "--help printed: $out"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version) || fail "--version failed: $?"
[[ $out =~ ^tolvane-notizen\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed: $out"

# alive_after ARGS...: the program, started offscreen in $work/files with ARGS, still runs after 3 s
# (Qt took no option from them: "-platform bogus" would end it at once).
mkdir "$work/files"
alive_after() {
    (cd "$work/files" && exec env QT_QPA_PLATFORM=offscreen "$program" "$@" >"$work/out.txt" 2>&1) &
    pid=$!
    sleep 3
    local alive=1
    kill -0 "$pid" 2>/dev/null || alive=0
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
    rm -f "$work/run/"tolvane-notizen-*
    [ "$alive" = 1 ]
}
# The check sees the fault: a real option ends the program.
! alive_after -platform bogus || fail "Qt did not take -platform bogus as its option"
alive_after -- -platform bogus || fail "arguments after -- were taken as options: $(cat "$work/out.txt")"
: >"$work/files/-platform"
: >"$work/files/bogus"
alive_after -platform bogus || fail "existing files were taken as options: $(cat "$work/out.txt")"
alive_after -- --help || fail "--help after -- was taken as an option"
grep -q 'Aufruf' "$work/out.txt" && fail "--help after -- printed the help"
echo "PASS"
