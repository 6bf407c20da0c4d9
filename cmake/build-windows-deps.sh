#!/usr/bin/env bash
# Cross-builds the libraries that Debian's JUCE leaves to the system (libpng, libjpeg)
# and expat for the Windows module, from Debian's own source packages, as static
# libraries into <prefix>. Runs once per build folder; the project calls it at configure
# time when <prefix>/.complete is missing.
#   build-windows-deps.sh <work-dir> <prefix> <toolchain-file>
set -euo pipefail
work=$1 prefix=$2 toolchain=$3

[[ -f "$prefix/.complete" ]] && exit 0
mkdir -p "$work" "$prefix"
work=$(cd "$work" && pwd) prefix=$(cd "$prefix" && pwd)

source "$(dirname "${BASH_SOURCE[0]}")/../tools/ccache.sh"

# apt-get source unpacks the package with Debian's patches applied. The security
# archive's mirror may index a newer source than it serves; the release's own
# version of the package is the fallback.
fetch() { # source-package
    local dir="$work/src/$1"
    if ! compgen -G "$dir/*/debian" >/dev/null; then
        rm -rf "$dir" && mkdir -p "$dir"
        local codename
        codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
        (cd "$dir" && { apt-get source -qq "$1" >/dev/null 2>&1 ||
            { rm -rf ./* && apt-get source -qq "$1/$codename" 2>&1 >/dev/null | grep -v unsandboxed; }; })
    fi
    compgen -G "$dir/*/debian" | head -n1 | xargs dirname
}

build() { # name, source-dir, cmake options...
    local name=$1 src=$2; shift 2
    echo "-- Building $name for Windows from $src"
    cmake -Wno-dev -S "$src" -B "$work/build/$name" -G Ninja --toolchain "$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_SHARED_LIBS=OFF "${compiler_launcher[@]}" "$@" >/dev/null
    # Debian's expat patches test "XML_DTD == 1", as the autotools header defines it;
    # the CMake header defines it empty.
    local config="$work/build/$name/expat_config.h"
    [[ -f $config ]] && sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$config"
    cmake --build "$work/build/$name" -j "$(nproc)" >/dev/null
    cmake --install "$work/build/$name" >/dev/null
}

jpeg_src=$(fetch libjpeg-turbo)
build libjpeg "$jpeg_src" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JAVA=OFF
# JUCE's JPEG code needs the internal header too, which Debian's libjpeg-dev installs.
cp "$jpeg_src/jpegint.h" "$prefix/include/"
# JUCE includes the header inside a namespace after windows.h and then names that
# namespace's "boolean": declare it there even when rpcndr.h already has (the same type).
sed -i '/^#ifndef __RPCNDR_H__/,/^#endif/c typedef unsigned char boolean;' "$prefix/include/jconfig.h"

build libpng "$(fetch libpng1.6)" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_FRAMEWORK=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON

build expat "$(fetch expat)/expat" \
    -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF

touch "$prefix/.complete"
