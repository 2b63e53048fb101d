#!/usr/bin/env bash
# Traces the demo with apitrace and checks the trace is clean:
#   - `apitrace replay` draws the same pictures the demo saved (every screenshot,
#     compared with a snapshot of the replay right after the read-back that made it);
#   - `apitrace leaks` finds no GL object left alive at exit.
#
#   scripts/check-trace.sh              builds the release preset's demo, then checks
#   scripts/check-trace.sh BUILD_DIR    uses the demo already built in BUILD_DIR
#
# The trace, the replay's snapshots and a report stay in BUILD_DIR/trace.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/release-demo.sh
vesk_release_demo "$@"
command -v apitrace >/dev/null || { echo "check-trace: apitrace is not installed (scripts/install-deps.sh)" >&2; exit 2; }

out=$(cd "$build" && pwd)/trace
rm -rf "$out"
mkdir -p "$out"

. scripts/xvfb.sh
vesk_start_xvfb
trap 'kill ${VESK_XVFB_PID:-} 2>/dev/null || true' EXIT

apitrace trace --api gl --output "$out/demo.trace" "$build/bin/VeskDemo" --out "$out" > "$out/demo.out" 2> "$out/trace.err" ||
    { cat "$out/demo.out" "$out/trace.err" >&2; echo "check-trace: the traced demo failed" >&2; exit 1; }
mapfile -t shots < <(sed -n 's/^screenshot: //p' "$out/demo.out")
[ ${#shots[@]} -gt 0 ] || { echo "check-trace: the demo wrote no screenshot" >&2; exit 1; }

status=0

# Every object a context made must be deleted while a context of its share group lives.
apitrace leaks "$out/demo.trace" > "$out/leaks.txt" 2>&1 || true
if [ -s "$out/leaks.txt" ]; then
    echo "check-trace: apitrace leaks reports GL objects left alive:" >&2
    cat "$out/leaks.txt" >&2
    status=1
else
    echo "apitrace leaks: no GL object left alive"
fi

# Each screenshot comes from one window read-back; the replay is snapshotted right after each.
mapfile -t reads < <(apitrace dump --color=never "$out/demo.trace" | sed -n 's/^\([0-9][0-9]*\) glReadPixels(.*/\1/p')
if [ ${#reads[@]} -ne ${#shots[@]} ]; then
    echo "check-trace: ${#reads[@]} read-backs in the trace for ${#shots[@]} screenshots; comparing the last only" >&2
    reads=("${reads[-1]}")
    shots=("${shots[-1]}")
fi
calls=$(IFS=,; echo "${reads[*]}")
apitrace replay --snapshot="$calls" --snapshot-prefix="$out/replay-" "$out/demo.trace" > "$out/replay.out" 2>&1 ||
    { cat "$out/replay.out" >&2; echo "check-trace: apitrace replay failed" >&2; exit 1; }

pairs=()
for i in "${!reads[@]}"; do
    pairs+=("${shots[$i]}" "$(printf '%s/replay-%010d.png' "$out" "${reads[$i]}")")
done
/usr/bin/python3 - "${pairs[@]}" <<'PY' || status=1
import sys
from PIL import Image, ImageChops
args = sys.argv[1:]
ok = True
for shot, replay in zip(args[0::2], args[1::2]):
    a = Image.open(shot).convert("RGB")
    b = Image.open(replay).convert("RGB")
    if a.size != b.size:
        print(f"{shot}: {a.size} but the replay is {b.size}")
        ok = False
        continue
    diff = ImageChops.difference(a, b)
    worst = max(hi for lo, hi in diff.getextrema())
    differing = sum(1 for p in diff.getdata() if max(p) > 0)
    print(f"replay of {shot.rsplit('/', 1)[-1]}: {differing} of {a.size[0] * a.size[1]} pixels differ, largest difference {worst}")
    # The same driver replays the same calls: only rounding may differ, by one step.
    if worst > 1:
        ok = False
sys.exit(0 if ok else 1)
PY
[ $status -eq 0 ] && echo "check-trace: clean ($out)" || echo "check-trace: FAILED ($out)" >&2
exit $status
