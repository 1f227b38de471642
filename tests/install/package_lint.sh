#!/usr/bin/env bash
# Builds the .deb with CPack and checks it as Debian would: lintian reports no error and no warning,
# the AppStream metadata validates, no maintainer script calls ldconfig, the program is linked with full RELRO.
# Usage: package_lint.sh BUILD_DIR CPACK
set -euo pipefail
build=$1
cpack=$2
for tool in lintian appstreamcli dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$work" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$work"/out/tolvane-notizen_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { cat "$work/cpack.log"; fail "cpack made no tolvane-notizen_*.deb"; }

# lintian: nothing at error or warning level (informational tags are listed, not counted).
lintian --tag-display-limit 0 --display-info "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -E '^[EW]: ' "$work/lintian.log"; then fail "lintian reports errors or warnings"; fi

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
metainfo=$work/root/usr/share/metainfo/tolvane-notizen.metainfo.xml
[ -f "$metainfo" ] || fail "no AppStream metadata"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate refuses the metadata"
# No screenshot address until the project publishes one; no plain text among the media types.
if grep -q '<screenshot' "$metainfo"; then fail "the metadata names a screenshot"; fi
if grep -q 'text/plain' "$metainfo"; then fail "the metadata offers text/plain"; fi
if grep -rl ldconfig "$work/control" 2>/dev/null; then fail "a maintainer script calls ldconfig"; fi
[ -f "$work/root/usr/share/icons/hicolor/scalable/apps/tolvane-notizen.svg" ] || fail "no scalable icon"
for page in usr/share/man/man1/tolvane-notizen.1.gz usr/share/man/de/man1/tolvane-notizen.1.gz; do
    [ -f "$work/root/$page" ] || fail "no $page"
done
grep -q "^License: GPL-3+" "$work/root/usr/share/doc/tolvane-notizen/copyright" || fail "copyright names no licence"

# Hardened: full RELRO and immediate binding.
program=$work/root/usr/lib/tolvane-notizen/tolvane-notizen
readelf -lW "$program" | grep -q GNU_RELRO || fail "no RELRO"
readelf -dW "$program" | grep -q 'BIND_NOW\|FLAGS.*NOW' || fail "no immediate binding"
echo "PASS"
