#!/usr/bin/env bash
# Sets up what is missing, builds the release configuration and runs the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
. scripts/xvfb.sh
vesk_start_xvfb
out="$PWD/build/release/demo"
mkdir -p "$out"
build/release/bin/VeskDemo --out "$out"
