#!/usr/bin/env bash
# Installs the dependencies, builds the plug-in and installs Quillmere.vst3 into ~/.vst3; also
# cross-builds the Windows module and leaves it in dist/windows/Quillmere.vst3, ready to copy to
# C:\Program Files\Common Files\VST3 on a Windows machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
source tools/ccache.sh
cmake -S . -B build -G Ninja "${compiler_launcher[@]}" -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
cmake --install build

bash tools/build-windows.sh build-windows Quillmere_VST3
rm -rf dist/windows/Quillmere.vst3
mkdir -p dist/windows
cp -r build-windows/Quillmere_artefacts/Release/VST3/Quillmere.vst3 dist/windows/
echo "Windows module: $(pwd)/dist/windows/Quillmere.vst3"
