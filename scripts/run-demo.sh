#!/usr/bin/env bash
# Sets up what is missing, builds the demo, the plug-in and the command-line tools
# (vesk-gl-info, vesk-ps1x, vesk-glslpp, which the README shows run from the same tree)
# and runs the demo.
#   scripts/run-demo.sh             native (Linux/GLX)
#   scripts/run-demo.sh --windows   the Windows build under Wine (build/windows)
# Further arguments go to the demo (--scene NAME, --rtt FBO|PBuffer|Copy).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--windows" ]; then
    shift
    bash scripts/windows-deps.sh
    cmake --preset windows >/dev/null
    cmake --build --preset windows -j"$(nproc)" --target VeskDemo RenderSystem_GL vesk-gl-info vesk-ps1x vesk-glslpp
    . scripts/xvfb.sh
    vesk_start_xvfb
    trap 'scripts/wine-run.sh build/windows --stop || true; kill ${VESK_XVFB_PID:-} 2>/dev/null || true' EXIT
    out="$PWD/build/windows/demo"
    mkdir -p "$out"
    # Wine maps the Unix root to drive Z:, so the output path is passed as such.
    (cd build/windows/bin && ../../../scripts/wine-run.sh .. ./VeskDemo.exe --out "Z:${out//\//\\}" "$@")
    exit
fi
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target VeskDemo RenderSystem_GL vesk-gl-info vesk-ps1x vesk-glslpp
. scripts/xvfb.sh
vesk_start_xvfb
out="$PWD/build/release/demo"
mkdir -p "$out"
build/release/bin/VeskDemo --out "$out" "$@"
