#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests and the benchmarks need.
# With --if-needed it does nothing when all of them are already installed.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages=(
    build-essential cmake ninja-build pkg-config git ccache
    juce-modules-source
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
    libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libgl-dev
    libcurl4-gnutls-dev libgtk-3-dev libwebkit2gtk-4.0-dev
    libpng-dev libjpeg-dev zlib1g-dev libexpat1-dev
    nlohmann-json3-dev
    xvfb xauth
)

if [[ "${1:-}" == "--if-needed" ]]; then
    missing=0
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing=1
    done
    [[ $missing == 0 ]] && exit 0
fi

apt-get update
apt-get install -y --no-install-recommends "${packages[@]}"
