#!/usr/bin/env bash
# Installs the dependencies, builds the plug-in and installs Quillmere.vst3 where the user's hosts
# look: through sudo into the invoking user's ~/.vst3, as root without sudo into the system-wide
# /usr/local/lib/vst3, as any other user into ~/.vst3 (cmake/InstallVst3Bundle.cmake). Also
# cross-builds the Windows module and leaves it in dist/windows/Quillmere.vst3, ready to copy to
# C:\Program Files\Common Files\VST3 on a Windows machine.
set -euo pipefail
cd "$(dirname "$0")/.."
# Installing packages needs root; a user without it gets on when they are all there already.
bash tools/setup-debian.sh --if-needed
source tools/ccache.sh
cmake -S . -B build -G Ninja "${compiler_launcher[@]}" -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
cmake --install build

bash tools/build-windows.sh build-windows Quillmere_VST3
rm -rf dist/windows/Quillmere.vst3
mkdir -p dist/windows
cp -r build-windows/Quillmere_artefacts/Release/VST3/Quillmere.vst3 dist/windows/
echo "Windows module: $(pwd)/dist/windows/Quillmere.vst3"
