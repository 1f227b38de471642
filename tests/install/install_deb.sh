#!/usr/bin/env bash
# Builds the .deb with CPack, installs it on this system with apt-get, starts the installed program under
# an Xvfb of its own, checks a screenshot for a drawn frame, and removes the package again.
# Changes the system: runs only as root with TOLVANE_TEST_DEB=1 (as in CI).
# Usage: install_deb.sh BUILD_DIR CPACK
set -euo pipefail
build=$1
cpack=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb_program.sh"

if [ "${TOLVANE_TEST_DEB:-}" != 1 ]; then
    echo "SKIP: installs a package on this system; set TOLVANE_TEST_DEB=1 (and run as root) to run it"
    exit 77
fi
[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing the package needs root"; exit 77; }
for tool in apt-get dpkg-deb Xvfb xdotool import identify; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
if dpkg-query -W -f='${Status}' tolvane-notizen 2>/dev/null | grep -q 'install ok installed'; then
    echo "SKIP: tolvane-notizen is installed on this system already; left as it is"
    exit 77
fi

work=$(mktemp -d)
chmod 755 "$work"
installed=
cleanup() {
    stop_program
    stop_xvfb
    [ -n "$installed" ] && DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tolvane-notizen >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The package, and what it declares.
(cd "$work" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$work"/out/tolvane-notizen_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { cat "$work/cpack.log"; fail "cpack made no tolvane-notizen_*.deb"; }
[ "$(dpkg-deb -f "$deb" Package)" = tolvane-notizen ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = editors ] || fail "section"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6printsupport6 libmspack0 libc6; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
contents=$(dpkg-deb -c "$deb")
for path in ./usr/lib/tolvane-notizen/tolvane-notizen ./usr/lib/tolvane-notizen/libhhctrl.so \
    ./usr/lib/tolvane-notizen/tolvane-hilfe \
    ./usr/lib/tolvane-notizen/Hilfe/TolHilfe.chm ./usr/share/applications/tolvane-notizen.desktop \
    ./usr/share/icons/hicolor/16x16/apps/tolvane-notizen.png "./usr/bin/tolvane-notizen -> ../lib/tolvane-notizen/tolvane-notizen"; do
    grep -qF "$path" <<<"$contents" || fail "the package lacks $path"
done

# Installed as a user would, with what the system already has.
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install $deb"; }
[ -x /usr/bin/tolvane-notizen ] || fail "no /usr/bin/tolvane-notizen after installing"

# Started from the installed launcher: the frame comes up without a message, and is drawn.
start_xvfb
mkdir "$work/home"
start_program /usr/bin/tolvane-notizen "$work/home"
result=$(startup_result)
[ "$result" = frame ] || { cat "$work/home/program.log"; fail "start-up of the installed program: $result"; }
sleep 1
import -window root "$work/screen.png"
# An empty frame of Xvfb is one colour; the skinned frame with its note has its gradients and text.
colours=$(identify -format '%k' "$work/screen.png")
[ "$colours" -ge 64 ] || fail "the screenshot has only $colours colours"
stop_program

# The installed desktop entry opens a file through gio launch.
if command -v gio >/dev/null; then
    result=$(launch_with_file /usr/share/applications/tolvane-notizen.desktop "$work/home")
    program_pid=$(cat "$work/home/program.pid" 2>/dev/null || true)
    [ "$result" = opened ] || { cat "$work/home/program.log"; fail "gio launch of the installed entry: $result"; }
    stop_program
fi

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tolvane-notizen >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get purge tolvane-notizen"; }
installed=
[ ! -e /usr/bin/tolvane-notizen ] || fail "/usr/bin/tolvane-notizen left after removing the package"
echo "PASS ($colours colours on the screenshot)"
