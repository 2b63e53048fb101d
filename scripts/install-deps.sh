#!/usr/bin/env bash
# Installs the Debian packages the native build, tests and demo need; only what is missing.
set -euo pipefail
packages=(cmake g++ make pkg-config valgrind libglew-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
          libx11-dev libxrandr-dev xvfb xauth libgtest-dev googletest libstb-dev
          libpng-dev libjpeg62-turbo-dev zlib1g-dev glslang-tools apitrace python3-pil)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
