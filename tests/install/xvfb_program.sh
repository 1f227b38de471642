# Shared by the install tests: an Xvfb of their own and what the program's start-up showed on it.
# Sourced; the caller's EXIT trap calls stop_program and stop_xvfb.

xvfb_pid=
program_pid=

start_xvfb() {
    # The server picks a free display itself and writes its number, so tests running side by side
    # never share one. -noreset: the server must not start over when a client (xdotool) leaves just as
    # the program connects.
    local numberfile
    numberfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$numberfile" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -s "$numberfile" ] && break; sleep 0.1; done
    export DISPLAY=:$(tr -dc 0-9 <"$numberfile")
    rm -f "$numberfile"
    unset QT_QPA_PLATFORM
    for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && return 0; sleep 0.1; done
    echo "FAIL: Xvfb on $DISPLAY did not start"
    exit 1
}

stop_xvfb() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    return 0
}

# start_program PROGRAM HOME: starts the program in an empty home folder.
start_program() {
    (cd "$2" && HOME="$2" XDG_RUNTIME_DIR= exec "$1" >"$2/program.log" 2>&1) &
    program_pid=$!
}

stop_program() {
    if [ -n "$program_pid" ]; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    program_pid=
    return 0
}

# The program's top-level windows all carry its title. The frame is at least 560 × 405; a message box
# of the start-up (missing help file, missing help runtime) is shown before the frame and is far lower.
# Prints "frame" once only the frame is up, "message" as soon as a lower window is up.
startup_result() {
    local windows w height
    for _ in $(seq 150); do
        windows=$(xdotool search --onlyvisible --name '^Tolvane Notizen$' 2>/dev/null || true)
        if [ -n "$windows" ]; then
            sleep 0.5
            windows=$(xdotool search --onlyvisible --name '^Tolvane Notizen$' 2>/dev/null || true)
            for w in $windows; do
                height=$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
                [ "${height:-0}" -lt 405 ] && { echo message; return 0; }
            done
            echo frame
            return 0
        fi
        kill -0 "$program_pid" 2>/dev/null || { echo "ended"; return 0; }
        sleep 0.1
    done
    echo "nothing"
}

# launch_with_file DESKTOP_ENTRY HOME: starts the entry with gio launch and a text file, types into the
# note and saves with Ctrl+S. Prints "opened" when the file given became the note; the program's process
# id is left in HOME/program.pid.
launch_with_file() {
    local desktop=$1 home=$2 frame= _
    printf 'Start\n' >"$home/start.txt"
    (cd "$home" && HOME="$home" XDG_RUNTIME_DIR= gio launch "$desktop" "$home/start.txt" >"$home/program.log" 2>&1) ||
        { echo "gio launch failed"; return 0; }
    for _ in $(seq 100); do
        frame=$(xdotool search --onlyvisible --name '^Tolvane Notizen$' 2>/dev/null | head -1 || true)
        [ -n "$frame" ] && break
        sleep 0.1
    done
    [ -n "$frame" ] || { echo "no frame"; return 0; }
    xdotool getwindowpid "$frame" >"$home/program.pid"
    sleep 1
    xdotool windowfocus --sync "$frame"
    xdotool type --delay 30 x
    xdotool key ctrl+s
    for _ in $(seq 50); do grep -q 'xStart' "$home/start.txt" && break; sleep 0.1; done
    if grep -q '^{\\rtf' "$home/start.txt" && grep -q 'xStart' "$home/start.txt"; then
        echo opened
    else
        echo "not saved as the note: $(head -c 100 "$home/start.txt")"
    fi
}
