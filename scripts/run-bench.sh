#!/usr/bin/env bash
# Installs what is missing, builds the release preset, runs every benchmark in wall-time
# mode and under callgrind, and writes docs/PERFORMANCE.md from the template
# docs/PERFORMANCE.md.in (each @@Name.mode@@ line becomes that run's table).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if ! command -v valgrind >/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends valgrind >/dev/null
fi
cmake --preset release >/dev/null
cmake --build --preset release -j"${VESK_JOBS:-$(nproc)}"
. scripts/xvfb.sh
vesk_start_xvfb

out="$PWD/build/release/bench-results"
rm -rf "$out"; mkdir -p "$out"
# Every program in bench/ runs here: in wall-time mode, and (all but the texture upload, whose
# 16 MiB copies would take minutes under valgrind) with --quick under callgrind.
benches=(BufferLockBench DrawBench FrameBench ProgramBindBench GLSLProgramBench StartupBench TextureUploadBench PS1xCompileBench GLSLPreprocessorBench)
wall_only=" TextureUploadBench "
cd build/release/bin
for b in "${benches[@]}"; do
  echo "== $b (wall time)"
  ./"$b" | tee "$out/$b.wall.txt"
  case "$wall_only" in *" $b "*) continue ;; esac
  echo "== $b (callgrind, --quick)"
  mkdir -p "$out/$b.cg"
  VESK_CALLGRIND_OUT="$out/$b.cg/cg.out" valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$out/$b.cg/cg.out" ./"$b" --quick 2>"$out/$b.cg/valgrind.log" | tee "$out/$b.callgrind.txt"
done
cd - >/dev/null
# Every program of bench/ must have run: a new one missing from the list above fails here.
for src in bench/*Bench.cpp; do
  b=$(basename "$src" .cpp)
  [ "$b" = VeskBench ] && continue  # the harness
  [ -s "$out/$b.wall.txt" ] || { echo "run-bench: $b did not run" >&2; exit 1; }
done

# The page: the template with each placeholder replaced by the table (and notes) of that run.
cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
gl=$(DISPLAY=$DISPLAY glxinfo -B 2>/dev/null | grep -m1 'OpenGL renderer' | cut -d: -f2 | sed 's/^ *//' || true)
commit=$(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . 2>/dev/null || echo "+local changes")
{
  while IFS= read -r line; do
    case "$line" in
      @@MACHINE@@)
        echo "Machine: $cpu, $(nproc) cores, $(. /etc/os-release; echo "$PRETTY_NAME"), ${gl:-Mesa llvmpipe} under Xvfb, $(g++ --version | head -1)."
        echo "Date: $(date -u '+%Y-%m-%d %H:%M UTC'). Commit: \`$commit\`. Command: \`scripts/run-bench.sh\`." ;;
      @@*@@)
        name=${line#@@}; name=${name%@@}
        # Table and notes only; the JSON lines stay in build/release/bench-results.
        [ -s "$out/$name.txt" ] || { echo "run-bench: no results for $line" >&2; exit 1; }
        grep -v '^{' "$out/$name.txt" | grep -v '^warning' | sed '/./,$!d' ;;
      *) printf '%s\n' "$line" ;;
    esac
  done <docs/PERFORMANCE.md.in
} >docs/PERFORMANCE.md
echo "Wrote docs/PERFORMANCE.md; raw output and JSON lines in $out"
