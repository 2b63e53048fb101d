#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan, UBSan) and runs fuzz targets.
#   scripts/fuzz.sh                 every target for 60 s each
#   scripts/fuzz.sh glslpp 3600     one target for an hour
#   VESK_FUZZ_JOBS=4 scripts/fuzz.sh glslpp 3600   four fuzzing processes on one corpus
# Seeds come from fuzz/corpus/<name>/ (never written to); what the fuzzer learns goes to
# build/fuzz/corpus/<name>/, crashes, hangs and leaks to build/fuzz/artifacts/<name>/.
# Exits non-zero when a target found anything.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-}
seconds=${2:-60}
jobs=${VESK_JOBS:-4}
fuzz_jobs=${VESK_FUZZ_JOBS:-1}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"

if [ -n "$target" ]; then
  names=("$target")
else
  names=()
  for bin in build/fuzz/bin/fuzz_*; do names+=("${bin##*/fuzz_}"); done
fi

status=0
for name in "${names[@]}"; do
  bin="build/fuzz/bin/fuzz_$name"
  [ -x "$bin" ] || { echo "no fuzz target $name" >&2; exit 2; }
  work="build/fuzz/corpus/$name"
  artifacts="build/fuzz/artifacts/$name"
  mkdir -p "$work" "$artifacts"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$artifacts/")
  [ -f "fuzz/$name.dict" ] && args+=(-dict="fuzz/$name.dict")
  [ "$fuzz_jobs" -gt 1 ] && args+=(-fork="$fuzz_jobs" -ignore_crashes=0)
  echo "== fuzz_$name for $seconds s"
  log="build/fuzz/fuzz_$name.log"
  if ! "$bin" "${args[@]}" "$work" "fuzz/corpus/$name" >"$log" 2>&1; then
    status=1
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+.*DONE' "$log" || tail -5 "$log"
  if ls "$artifacts"/* >/dev/null 2>&1; then
    echo "fuzz_$name found problems:"; ls -l "$artifacts"; status=1
  fi
done
exit $status
