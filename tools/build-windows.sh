#!/usr/bin/env bash
# Cross-builds the Windows x64 module (and with "all" its test programs) with MinGW-w64 into a
# build folder of its own. The first configure also builds the Windows libraries from Debian's
# source packages into that folder.
#   tools/build-windows.sh [build-dir] [target]      defaults: build-windows Quillmere_VST3
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-windows} target=${2:-Quillmere_VST3}

source tools/ccache.sh

cmake -S . -B "$dir" -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
    "${compiler_launcher[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" --target "$target"
