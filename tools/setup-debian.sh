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
    # Instruction counts per frame (tools/count-instructions.sh).
    valgrind
    # The fuzz targets: clang with libFuzzer and the sanitizer run-times.
    clang libclang-rt-14-dev
    # The Windows module: MinGW-w64 cross compilers (POSIX threads), a Windows zlib,
    # the tools to fetch and build Debian's libpng, libjpeg-turbo and expat sources
    # for it, and Wine to run its tests.
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
    dpkg-dev
    wine wine64 python3-pefile
)

# The Windows build cross-compiles some libraries from Debian's own source packages,
# so apt needs a deb-src entry for the archive it already uses.
has_deb_src() {
    grep -Eqrs '^(deb-src |Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}
add_deb_src() {
    local deb822=/etc/apt/sources.list.d/debian.sources
    if [[ -f $deb822 ]]; then
        sed 's/^Types: deb$/Types: deb-src/' "$deb822" > /etc/apt/sources.list.d/quillmere-deb-src.sources
    elif [[ -f /etc/apt/sources.list ]]; then
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > /etc/apt/sources.list.d/quillmere-deb-src.list
    fi
}

if [[ "${1:-}" == "--if-needed" ]]; then
    missing=0
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing=1
    done
    has_deb_src || missing=1
    [[ $missing == 0 ]] && exit 0
fi

has_deb_src || add_deb_src
apt-get update
apt-get install -y --no-install-recommends "${packages[@]}"
