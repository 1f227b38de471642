#!/bin/bash
# Runs a fuzz target of tools/fuzz for SECONDS (default 300) under ASan and UBSan:
#   tools/fuzz/run-fuzz.sh TARGET [SECONDS]      e.g. fuzz_rtfstages 600
# Builds TARGET in its own clang build, build-fuzz/ beside the sources (FUZZ_DIR), unless FUZZ_BINARY
# names a built fuzzer. Everything it uses lives in build-fuzz/TARGET/: seeds/, corpus/ (what the
# fuzzer keeps, reused by the next run), findings/ (crashes) and log.txt. Seeds: tools/fuzz/seeds/TARGET/ if
# present; the RTF targets also take the small corpus files. Dictionary: tools/fuzz/TARGET.dict, or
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
    flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
    cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF -DTOLVANE_FUZZ=ON \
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
        printf '{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 X;}}\\f0\\'"'"'82' >"$seeds/truncated.rtf"
        ;;
esac
[ -f "$here/$target.dict" ] && dict="$here/$target.dict"
if [ -d "$here/seeds/$target" ]; then
    cp -R "$here/seeds/$target/." "$seeds/"
fi

export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Small inputs keep the fast targets fast; the whole reader also gets inputs the size of small notes.
max_len=32768
[ "$target" = fuzz_rtfstages ] && max_len=4096
options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1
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
