#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user's system gets: the program with its
# help runtime and Hilfe/ in one folder, the launcher, the desktop entry, the icons; then starts the
# installed program through the launcher and sees that it finds its help file.
# Usage: install_layout.sh BUILD_DIR CMAKE
set -euo pipefail
build=$1
cmake=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_program.sh"

work=$(mktemp -d)
cleanup() { stop_program; stop_xvfb; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix=$work/usr
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }

# The program's folder.
libdir=$prefix/lib/tolvane-notizen
[ -x "$libdir/tolvane-notizen" ] || fail "no program in $libdir"
[ -f "$libdir/libhhctrl.so" ] || fail "no help runtime beside the program"
[ -x "$libdir/tolvane-hilfe" ] || fail "no help program beside the program"
[ -s "$libdir/Hilfe/TolHilfe.chm" ] || fail "no Hilfe/TolHilfe.chm beside the program"

# The launcher: a relative link to the program, so the tree may move.
launcher=$prefix/bin/tolvane-notizen
[ -L "$launcher" ] || fail "bin/tolvane-notizen is not a link"
link=$(readlink "$launcher")
[ "${link#/}" = "$link" ] || fail "the launcher points to an absolute path: $link"
[ "$(readlink -f "$launcher")" = "$(readlink -f "$libdir/tolvane-notizen")" ] || fail "the launcher points to $link"

# The desktop entry.
desktop=$prefix/share/applications/tolvane-notizen.desktop
[ -f "$desktop" ] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
grep -qx 'Exec=tolvane-notizen %F' "$desktop" || fail "Exec is not the program name with %F"
grep -qx 'Icon=tolvane-notizen' "$desktop" || fail "Icon is not the theme icon's name"
grep -qx 'Name=Tolvane Notizen' "$desktop" || fail "Name"
for type in application/rtf text/rtf; do
    grep -q "^MimeType=.*$type;" "$desktop" || fail "MimeType lacks $type"
done
# Offered for RTF only: every save writes RTF, so a default for plain text would turn text files into RTF.
if grep -q '^MimeType=.*text/plain' "$desktop"; then fail "the desktop entry offers the program for text/plain"; fi
[ -f "$prefix/share/icons/hicolor/scalable/apps/tolvane-notizen.svg" ] || fail "no scalable icon"
appstreamcli validate --no-net "$prefix/share/metainfo/tolvane-notizen.metainfo.xml" >/dev/null ||
    fail "appstreamcli validate refuses the metadata"
for page in man/man1/tolvane-notizen.1.gz man/de/man1/tolvane-notizen.1.gz doc/tolvane-notizen/copyright \
    doc/tolvane-notizen/changelog.gz; do
    [ -f "$prefix/share/$page" ] || fail "no share/$page"
done

# The icons of the hicolor theme: each size as named, the 16 × 16 one with at most 16 colours besides
# its transparent ground.
for size in 16 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/tolvane-notizen.png
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "$icon is $(identify -format '%wx%h' "$icon")"
done
colours=$(convert "$prefix/share/icons/hicolor/16x16/apps/tolvane-notizen.png" -channel A -threshold 50% \
    +channel -background black -alpha remove -unique-colors -format '%w' info:)
[ "$colours" -le 17 ] || fail "the 16 x 16 icon has $colours colours"

# The installed program, started through the launcher, finds its help: no message, the frame comes up.
for tool in Xvfb xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
start_xvfb
mkdir "$work/home"
start_program "$launcher" "$work/home"
result=$(startup_result)
[ "$result" = frame ] || { cat "$work/home/program.log"; fail "start-up with the help file present: $result"; }

# The frame carries the program icon for the desktop, and the class the desktop entry names.
frame=$(xdotool search --onlyvisible --name '^Tolvane Notizen$' | head -1)
icons=$(xprop -id "$frame" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
for size in 16 32 48; do
    grep -qF "Icon ($size x $size)" <<<"$icons" || fail "the frame's window icon lacks $size x $size: $icons"
done
xprop -id "$frame" WM_CLASS | grep -qF '"tolvane-notizen"' || fail "window class: $(xprop -id "$frame" WM_CLASS)"
stop_program

# The desktop entry opens a file, as a file manager's "Open with" does.
if command -v gio >/dev/null; then
    result=$(PATH="$prefix/bin:$PATH" launch_with_file "$desktop" "$work/home")
    program_pid=$(cat "$work/home/program.pid" 2>/dev/null || true)
    [ "$result" = opened ] || { cat "$work/home/program.log"; fail "gio launch of the desktop entry: $result"; }
    stop_program
fi

# The same tree moved, without its help file: the start-up says so, which shows the check above sees it.
mv "$work/usr" "$work/moved"
rm -r "$work/moved/lib/tolvane-notizen/Hilfe"
start_program "$work/moved/bin/tolvane-notizen" "$work/home"
result=$(startup_result)
[ "$result" = message ] || fail "start-up without the help file: $result, not the message"
stop_program
echo "PASS"
