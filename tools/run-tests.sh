#!/usr/bin/env bash
# Builds everything and runs every test: the release build (engine, processor,
# headless VST3 host and editor tests under a virtual display), then the
# Windows module cross-built with MinGW-w64 and its tests under Wine, then the
# unit and editor tests again under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer, the concurrency stress tests under
# ThreadSanitizer, and a short run of each fuzz target (tools/fuzz.sh).
set -uo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh --if-needed || exit 1
source tools/ccache.sh

jobs=$(nproc)
log=$(mktemp)
failed=0

record() { # command...: its output goes to the screen and the log; a failure fails the run
    "$@" 2>&1 | tee -a "$log"
    [[ ${PIPESTATUS[0]} == 0 ]] || failed=1
}

xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24")

run_ctest() { # build-dir, extra ctest args...
    local dir=$1; shift
    record "${xvfb[@]}" ctest --test-dir "$dir" --output-on-failure --timeout 900 -j "$jobs" "$@"
}

configure_and_build() { # build-dir, target, cmake args...
    local dir=$1 target=$2; shift 2
    echo "== $(date +%T) building $target in $dir"
    cmake -S . -B "$dir" -G Ninja "${compiler_launcher[@]}" "$@" >/dev/null || exit 1
    cmake --build "$dir" -j "$jobs" --target "$target" || exit 1
}

configure_and_build build all -DCMAKE_BUILD_TYPE=Release
run_ctest build

# The Windows module and its tests under Wine; its host tests compare the module's sound with
# what the Linux host tests above rendered.
echo "== $(date +%T) building the Windows module and tests in build-windows"
bash tools/build-windows.sh build-windows all || exit 1
record "${xvfb[@]}" bash tools/run-windows-tests.sh build-windows -j "$jobs"

configure_and_build build-asan sanitized_tests -DCMAKE_BUILD_TYPE=Sanitize -DQUILLMERE_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1 run_ctest build-asan -L "unit|editor"

configure_and_build build-tsan stress_tests -DCMAKE_BUILD_TYPE=Sanitize -DQUILLMERE_SANITIZE=thread
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest build-tsan -L stress

# Each fuzz target runs a fixed number of inputs from its seeds and findings (clang and libFuzzer).
echo "== $(date +%T) fuzzing"
record bash tools/fuzz.sh

passed=$(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" |
    awk '{ p += $9 - $4; f += $4 } END { print p + 0 }')
fails=$(grep -Eo '[0-9]+ tests failed out of' "$log" | awk '{ f += $1 } END { print f + 0 }')
rm -f "$log"
echo "Summary: ${passed} passed, ${fails} failed"
exit $failed
