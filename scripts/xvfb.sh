# Sourced by the scripts: starts a private Xvfb server when no display is given,
# and stops it when the script exits.
vesk_start_xvfb() {
  if [ -n "${DISPLAY:-}" ]; then return 0; fi
  local fifo; fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  VESK_XVFB_PID=$!
  local num; read -r num <"$fifo"; rm -f "$fifo"
  export DISPLAY=":$num"
  trap 'kill $VESK_XVFB_PID 2>/dev/null || true' EXIT
}
