#!/usr/bin/env bash
# Instructions per stereo frame through the plug-in's processBlock (48 kHz, the bench's hall:
# shimmer off, shimmer off with Modulate 0 ("still") and full shimmer) and through
# juce::dsp::Reverb on the same input, counted by callgrind after a one-second warm-up, at 32-
# and 512-frame blocks, with the ratios to the peer. Deterministic on one build and machine,
# unlike timings.
#   tools/count-instructions.sh [build-dir] [seconds counted, default 2]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-2}
source tools/ccache.sh
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S . -B "$build" -G Ninja "${compiler_launcher[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j 4 --target count_instructions >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

subjects=(peer plugin-off plugin-still plugin-shimmer)
blocks=(32 512)

# One callgrind run per subject and block size, three at a time.
for block in "${blocks[@]}"; do
    for subject in "${subjects[@]}"; do
        valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no \
            --callgrind-out-file="$work/$subject-$block.out" \
            "$build/bench/count_instructions" "$subject" "$block" "$seconds" \
            >"$work/$subject-$block.txt" 2>"$work/$subject-$block.log" &
        while (($(jobs -rp | wc -l) >= 3)); do wait -n; done
    done
done
wait

per_frame() { # subject block: instructions per frame
    local frames total
    frames=$(awk '/^frames/ { print $2 }' "$work/$1-$2.txt")
    total=$(awk '/Collected :/ { print $NF }' "$work/$1-$2.log")
    if [[ -z $frames || -z $total ]]; then
        echo "no count for $1 at $2 frames; see:" >&2
        cat "$work/$1-$2.log" >&2
        exit 1
    fi
    awk -v t="$total" -v f="$frames" 'BEGIN { printf "%.0f", t / f }'
}

printf '%-16s %6s %10s %8s\n' subject block instr/frame ratio
for block in "${blocks[@]}"; do
    peer=$(per_frame peer "$block")
    for subject in "${subjects[@]}"; do
        count=$(per_frame "$subject" "$block")
        printf '%-16s %6d %10d %8.3f\n' "$subject" "$block" "$count" \
            "$(awk -v c="$count" -v p="$peer" 'BEGIN { print c / p }')"
    done
done
