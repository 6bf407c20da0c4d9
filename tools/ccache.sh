# Sourced by the build scripts: compile through ccache when it is installed, so a second
# build on the same machine (a rerun, another tree, a fresh clone) reuses the objects.
# Sets compiler_launcher to the cmake arguments to add (empty without ccache).
compiler_launcher=()
if command -v ccache >/dev/null 2>&1; then
    # Paths under the folder that holds the repository are hashed relative to the build
    # folder, and the working directory is left out of the hash, so clones in other
    # folders hit the same entries (debug info then names the first clone's folder).
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
    # The three test trees take a few hundred megabytes; room for several versions of them.
    export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-3G}"
    compiler_launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
