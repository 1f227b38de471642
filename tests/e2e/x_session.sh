# shellcheck shell=bash
# Shared by the end-to-end tests; sourced. A test may define its own fail() after sourcing.

fail() { echo "FAIL: $*"; exit 1; }

wait_for() { # wait_for DESCRIPTION COMMAND...
    local what=$1; shift
    for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    fail "timed out waiting for $what"
}

window_named() { xdotool search --onlyvisible --name "^$1\$"; }

# start_x: an X server of its own in $xvfb, on a display that the server picks free itself; DISPLAY
# names it. -noreset: the server must not start over when a client (xdotool) leaves as the program
# connects.
start_x() {
    local numberfile
    numberfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$numberfile" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$numberfile" ] && break; sleep 0.1; done
    export DISPLAY=:$(tr -dc 0-9 <"$numberfile")
    rm -f "$numberfile"
    unset QT_QPA_PLATFORM
    wait_for "the X server" xdotool getmouselocation
}

# start_session: a work folder of its own in $work (also $HOME), an X server, and openbox where it is
# installed; all of it, and the program whose process id is in $pid, ends with the script.
start_session() {
    work=$(mktemp -d)
    xvfb=
    pid=
    wm=
    trap end_session EXIT
    export HOME=$work LC_ALL=C.UTF-8
    start_x
    if command -v openbox >/dev/null; then
        openbox >/dev/null 2>&1 &
        wm=$!
        sleep 0.5
    fi
}

end_session() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
