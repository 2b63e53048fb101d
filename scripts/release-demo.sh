# Sourced by the scripts that run the release demo: vesk_release_demo [BUILD_DIR]
# sets `build` to BUILD_DIR, or builds the release preset's demo and uses build/release.
vesk_release_demo() {
  if [ $# -ge 1 ]; then
    build=$1
  else
    bash scripts/install-deps.sh
    cmake --preset release >/dev/null
    cmake --build --preset release -j"${VESK_JOBS:-$(nproc)}" --target VeskDemo RenderSystem_GL
    build=build/release
  fi
  [ -x "$build/bin/VeskDemo" ] || { echo "$(basename "$0"): no demo in $build/bin" >&2; exit 2; }
}
