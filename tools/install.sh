#!/usr/bin/env bash
# Installs the dependencies, builds the plug-in and installs Quillmere.vst3 into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
cmake --install build
