#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UBSan in build-fuzz/ and runs
# each, starting from its committed seeds and findings (tests/fuzz/seeds/<target>, findings/<target>).
#   tools/fuzz.sh [--runs N]    each target for N inputs (default 20000, what CI runs)
#   tools/fuzz.sh --minutes M   each target for M minutes, all targets side by side
# New inputs go to build-fuzz/corpus/<target>; a failing input is written to build-fuzz/crashes/.
# Keep it as a finding: copy it, with a name that says what it does, to tests/fuzz/findings/<target>/.
set -uo pipefail
cd "$(dirname "$0")/.."

runs=20000
seconds=0
case "${1:-}" in
    --runs) runs=$2 ;;
    --minutes) seconds=$(($2 * 60)); runs=-1 ;;
    "") ;;
    *) echo "usage: $0 [--runs N | --minutes M]" >&2; exit 2 ;;
esac

dir=build-fuzz
source tools/ccache.sh
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
    -DQUILLMERE_SANITIZE=address,undefined -DQUILLMERE_FUZZ=ON "${compiler_launcher[@]}" >/dev/null || exit 1
cmake --build "$dir" -j "$(nproc)" --target fuzz_targets || exit 1

targets=()
for seeds in tests/fuzz/seeds/*/; do
    targets+=("$(basename "$seeds")")
done

pids=()
for target in "${targets[@]}"; do
    corpus="$dir/corpus/$target"
    mkdir -p "$corpus" "$dir/crashes"
    args=(-runs="$runs" -timeout=10 -rss_limit_mb=4096
          -artifact_prefix="$dir/crashes/$target-" -print_final_stats=1)
    [[ $seconds -gt 0 ]] && args+=(-max_total_time="$seconds")
    inputs=("tests/fuzz/seeds/$target")
    [[ -d "tests/fuzz/findings/$target" ]] && inputs+=("tests/fuzz/findings/$target")
    echo "== fuzzing $target"
    "$dir/tests/fuzz/quillmere_fuzz_$target" "${args[@]}" "$corpus" "${inputs[@]}" \
        >"$dir/fuzz-$target.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    if wait "${pids[$i]}"; then
        echo "fuzz ${targets[$i]}: passed ($(grep -Eo 'stat::number_of_executed_units: *[0-9]+' \
            "$dir/fuzz-${targets[$i]}.log" | grep -Eo '[0-9]+$') runs)"
    else
        echo "fuzz ${targets[$i]}: FAILED, see $dir/fuzz-${targets[$i]}.log"
        tail -n 40 "$dir/fuzz-${targets[$i]}.log"
        failed=1
    fi
done
exit $failed
