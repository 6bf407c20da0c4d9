#!/usr/bin/env bash
# Runs the Windows build's tests under Wine, in a Wine prefix made for this run and removed
# afterwards, on the X display given in DISPLAY (tools/run-tests.sh runs this under xvfb-run).
#   tools/run-windows-tests.sh <windows-build-dir> [ctest args...]
set -uo pipefail
dir=$1; shift

prefix=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-wine-XXXXXX")
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and Wine would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Tells the test programs that this prefix's per-user folders are theirs to use and empty.
export QUILLMERE_SCRATCH_WINEPREFIX=1
trap 'wineserver -k 2>/dev/null; rm -rf "$prefix"' EXIT

echo "== $(date +%T) preparing a Wine prefix in $prefix"
wineboot --init >/dev/null 2>&1

ctest --test-dir "$dir" --output-on-failure --timeout 600 "$@"
