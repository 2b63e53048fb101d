#!/usr/bin/env bash
# Sets up what is missing, builds the sanitizer configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(nproc)"
. scripts/xvfb.sh
vesk_start_xvfb
ctest --preset dev -j"$(nproc)"
