#!/bin/sh
# Runs the RTF reader fuzz target for SECONDS (default 300) under ASan and UBSan.
# Builds its own clang build in build-fuzz/ beside the sources; findings land in build-fuzz/findings/.
set -eu
seconds=${1:-300}
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"

if ! command -v clang++ >/dev/null 2>&1 || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    apt-get install -y --no-install-recommends clang libclang-rt-14-dev
fi

flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF -DTOLVANE_FUZZ=ON \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null || true
cmake --build "$build" -j2 --target fuzz_rtfreader

# Seeds: the small corpus files and a few hostile shapes.
seeds="$build/seeds"
mkdir -p "$seeds" "$build/findings"
find "$root/tests/richedit/corpus" -name '*.rtf' -size -64k -exec cp {} "$seeds/" \;
printf '{\\rtf1 {{{{{{{{{{{{{{{{{{{{a}' > "$seeds/nesting.rtf"
printf '{\\rtf1\\bin99999999 abc}' > "$seeds/bin.rtf"
printf '{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 X;}}\\f0\\'"'"'82' > "$seeds/truncated.rtf"

export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build/findings"
"$build/tools/fuzz/fuzz_rtfreader" -max_total_time="$seconds" -max_len=32768 -timeout=10 -rss_limit_mb=4096 \
    -dict="$root/tools/fuzz/rtf.dict" -print_final_stats=1 "$build/corpus-work" "$seeds" 2>&1 | tail -25
