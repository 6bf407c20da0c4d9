#!/usr/bin/env bash
# Installs the dependencies, builds the plug-in and installs Quillmere.vst3 into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
source tools/ccache.sh
cmake -S . -B build -G Ninja "${compiler_launcher[@]}" -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
cmake --install build
