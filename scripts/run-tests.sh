#!/usr/bin/env bash
# Sets up what is missing, builds the sanitizer configuration and runs every test,
# checks a GL trace of the release demo, then cross-builds the Windows configuration
# and runs its tests under Wine, then runs every fuzz target for a minute
# (VESK_FUZZ_SECONDS) when clang is there.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${VESK_JOBS:-$(nproc)}

bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs"
# The traced demo is the release build (the sanitizers' interceptors and apitrace's do not mix).
cmake --preset release >/dev/null
cmake --build --preset release -j"$jobs" --target VeskDemo RenderSystem_GL

bash scripts/windows-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs"

. scripts/xvfb.sh
vesk_start_xvfb
# The Wine session of the Windows tree keeps the display it was started with;
# end it with this script so no wine process outlives the X server.
trap 'scripts/wine-run.sh build/windows --stop || true; kill ${VESK_XVFB_PID:-} 2>/dev/null || true' EXIT

status=0
start=$(date +%s)
ctest --preset dev -j"$jobs" || status=1
echo "native tests: $(( $(date +%s) - start )) s"

start=$(date +%s)
scripts/check-trace.sh build/release || status=1
echo "GL trace check: $(( $(date +%s) - start )) s"

# The first Wine run of a new tree boots its prefix (about 20 s); do it before
# ctest starts several test programs at once.
start=$(date +%s)
scripts/wine-run.sh build/windows --boot
ctest --preset windows -j"$jobs" || status=1
echo "Windows tests under Wine: $(( $(date +%s) - start )) s"

# A short run of every fuzz target (scripts/fuzz.sh for long ones), when clang has libFuzzer.
if command -v clang++ >/dev/null && echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, long) { return 0; }' |
     clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
  start=$(date +%s)
  VESK_JOBS=$jobs scripts/fuzz.sh "" "${VESK_FUZZ_SECONDS:-60}" || status=1
  echo "fuzzing: $(( $(date +%s) - start )) s"
else
  echo "fuzzing skipped: no clang with libFuzzer"
fi
exit $status
