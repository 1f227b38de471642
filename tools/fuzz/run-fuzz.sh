#!/bin/bash
# Runs a fuzz target of tools/fuzz for SECONDS (default 300) under ASan and UBSan:
#   tools/fuzz/run-fuzz.sh TARGET [SECONDS]      e.g. fuzz_rtfstages 600
# Builds TARGET in its own clang build, build-fuzz/ beside the sources (FUZZ_DIR), unless FUZZ_BINARY
# names a built fuzzer. Everything it uses lives in build-fuzz/TARGET/: seeds/, corpus/ (what the
# fuzzer keeps, reused by the next run), findings/ (crashes) and log.txt. Seeds: tools/fuzz/seeds/TARGET/ if
# present; the RTF targets also take the small corpus files. MSPACK_SOURCE (libmspack's mspack/ source
# folder) builds libmspack into the targets with the sanitizers instead of linking the system library. Dictionary: tools/fuzz/TARGET.dict, or
# rtf.dict for the RTF targets. FUZZ_OPTIONS adds libFuzzer options (e.g. -max_len=1024 -jobs=2).
# Exits with the fuzzer's status: 0 only after a run without findings.
set -euo pipefail

usage() {
    echo "usage: $0 TARGET [SECONDS]" >&2
    exit 2
}
[ $# -ge 1 ] && [ $# -le 2 ] || usage
target=$1
seconds=${2:-300}
case "$target" in
    "" | *[!A-Za-z0-9_]*) usage ;;
esac
case "$seconds" in
    "" | *[!0-9]*) usage ;;
esac

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${FUZZ_DIR:-"$root/build-fuzz"}
work="$build/$target"

if [ -n "${FUZZ_BINARY:-}" ]; then
    fuzzer=$FUZZ_BINARY
else
    if ! command -v clang++ >/dev/null 2>&1 ||
        ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
        apt-get install -y --no-install-recommends clang libclang-rt-14-dev
    fi
    # Inline code of system headers (std::lower_bound over the control-word table, QString's operators)
    # is left without coverage: it took most of the reader's time and guides the fuzzer nowhere.
    flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O2"
    flags="$flags -fsanitize-coverage-ignorelist=$here/coverage-ignore.txt"
    cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF -DTOLVANE_FUZZ=ON \
        ${MSPACK_SOURCE:+-DTOLVANE_MSPACK_SOURCE="$MSPACK_SOURCE"} \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
    cmake --build "$build" -j2 --target "$target"
    fuzzer="$build/tools/fuzz/$target"
fi

seeds="$work/seeds"
rm -rf "$seeds"
mkdir -p "$seeds" "$work/corpus" "$work/findings"

dict=""
case "$target" in
    fuzz_rtf*)
        dict="$here/rtf.dict"
        find "$root/tests/richedit/corpus" "$root/tests/richedit/fixtures" -name '*.rtf' -size -64k -exec cp {} "$seeds/" \;
        printf '{\\rtf1 {{{{{{{{{{{{{{{{{{{{a}' >"$seeds/nesting.rtf"
        printf '{\\rtf1\\bin99999999 abc}' >"$seeds/bin.rtf"
        printf '{\\rtf1 a{\\*\\shppict{\\pict\\picwgoal30\\pichgoal30\\pngblip 89504e470d0a1a0a}}{\\nonshppict{\\pict\\wmetafile8 0100}}b}' >"$seeds/shppict.rtf"
        printf '{\\rtf1 {\\object{\\*\\objdata 01}{\\result{\\pict\\dibitmap0\\picw2\\pich2 28000000020000000200}}}{\\pict\\jpegblip\\bin9999 \xff\xd8\xff}' >"$seeds/pictbin.rtf"
        printf '{\\rtf1 {\\pict\\wbitmap0\\picw2\\pich2\\wbmbitspixel1\\wbmwidthbytes2 c0c04}}' >"$seeds/wbitmap.rtf"
        printf '{\\rtf1{\\field\\fldlock{\\*\\fldinst IF {\\field{\\*\\fldinst PAGE}} HYPERLINK \\\\l "b"}{\\fldrslt {\\field{\\*\\fldinst SYMBOL 65}}a{\\*\\bkmkstart b}' >"$seeds/fields.rtf"
        printf '{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 X;}}\\f0\\'"'"'82' >"$seeds/truncated.rtf"
        ;;
    fuzz_plaintext)
        printf 'Gr\xc3\xbc\xc3\x9fe\r\nzweite\rdritte\n\xef\xbf\xbd' >"$seeds/utf8.txt"
        printf '\xef\xbb\xbfmit BOM\r\n' >"$seeds/utf8bom.txt"
        printf '\xff\xfeG\0r\0\xfc\0\r\0\n\0=\xd8\0\xde\0\xd8' >"$seeds/utf16le.txt"
        printf '\xfe\xff\0G\0\xfc\xdc\0\0' >"$seeds/utf16be.txt"
        printf 'Gr\xfc\xdfe \x80 \x81 \xc3\xa4 \xed\xa0\x80\0' >"$seeds/mixed.txt"
        ;;
esac
[ -f "$here/$target.dict" ] && dict="$here/$target.dict"
if [ -d "$here/seeds/$target" ]; then
    cp -R "$here/seeds/$target/." "$seeds/"
fi

# A smaller quarantine, no fill of new blocks and allocation stacks of 10 frames: with Qt's many small
# allocations per input, the default 256 MB quarantine and fill cost the reader a third of its time in
# page faults and memset, and recording 30 frames per allocation much of the allocator's time.
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1:quarantine_size_mb=16:max_malloc_fill_size=0:malloc_context_size=10
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Small inputs keep the targets fast (the reader's cost grows with its input; 8 KB hold every kind of
# group, table and escape the corpus has).
max_len=8192
[ "$target" = fuzz_rtfstages ] && max_len=4096
# Whole help files: the built help file is about 20 KB.
[ "$target" = fuzz_chmfile ] && max_len=65536
[ "$target" = fuzz_plaintext ] && max_len=4096
# Leaks are not looked for (Qt keeps caches across inputs): -detect_leaks=0 also spares libFuzzer running
# again every input whose allocations and frees do not match.
options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1
    -detect_leaks=0
    -artifact_prefix="$work/findings/")
[ -n "$dict" ] && options+=(-dict="$dict")
# shellcheck disable=SC2206 # options are words
[ -n "${FUZZ_OPTIONS:-}" ] && options+=($FUZZ_OPTIONS)

# The fuzzer's own output goes to the log; its status is the script's.
status=0
"$fuzzer" "${options[@]}" "$work/corpus" "$seeds" >"$work/log.txt" 2>&1 || status=$?
tail -n 25 "$work/log.txt"
if [ "$status" -ne 0 ]; then
    echo "$target failed with status $status; log: $work/log.txt, findings: $work/findings/" >&2
fi
exit "$status"
