#!/bin/bash
# Checks run-fuzz.sh with stand-in fuzzers (no clang needed): it creates the folders it hands over,
# passes the fuzzer's failure on, and succeeds after a clean run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export FUZZ_DIR="$tmp/build-fuzz"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Like libFuzzer: refuses to start when a corpus folder is missing; else runs cleanly.
cat >"$tmp/clean-fuzzer" <<'SH'
#!/bin/sh
for arg in "$@"; do
    case "$arg" in
        -*) ;;
        *) [ -d "$arg" ] || { echo "ERROR: The required directory \"$arg\" does not exist" >&2; exit 1; } ;;
    esac
done
echo "Done 1000 runs in 1 second(s)"
SH
# Cannot start at all.
printf '#!/bin/sh\necho "ERROR: cannot start" >&2\nexit 1\n' >"$tmp/broken-fuzzer"
# Finds a crash.
printf '#!/bin/sh\necho "==1==ERROR: AddressSanitizer: heap-buffer-overflow" >&2\nexit 77\n' >"$tmp/crashing-fuzzer"
chmod +x "$tmp"/*-fuzzer

run() { # expected-status fuzzer target
    local status=0
    FUZZ_BINARY=$2 "$here/run-fuzz.sh" "$3" 1 >"$tmp/out.txt" 2>&1 || status=$?
    if [ "$status" -ne "$1" ]; then
        fail "$2 on $3: status $status, expected $1"
        cat "$tmp/out.txt" >&2
    fi
}

run 0 "$tmp/clean-fuzzer" fuzz_rtfstages
for folder in seeds corpus findings; do
    [ -d "$FUZZ_DIR/fuzz_rtfstages/$folder" ] || fail "no $folder folder"
done
ls "$FUZZ_DIR/fuzz_rtfstages/seeds/"*.rtf >/dev/null 2>&1 || fail "no RTF seeds"
grep -q "Done 1000 runs" "$FUZZ_DIR/fuzz_rtfstages/log.txt" || fail "no log"
run 0 "$tmp/clean-fuzzer" fuzz_other   # any target name, on a fresh folder
run 1 "$tmp/broken-fuzzer" fuzz_rtfstages
run 77 "$tmp/crashing-fuzzer" fuzz_rtfreader
run 127 "$tmp/missing-fuzzer" fuzz_rtfstages
status=0
"$here/run-fuzz.sh" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "no target: status $status"
status=0
"$here/run-fuzz.sh" "../x" 1 >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "bad target name: status $status"

[ "$failures" -eq 0 ] && echo "run-fuzz.sh: all checks passed"
exit "$failures"
