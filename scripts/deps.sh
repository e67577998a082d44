#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, only when missing.
set -euo pipefail
packages=(cmake g++ pkg-config libsdl2-dev libsdl2-ttf-dev fonts-terminus libgtest-dev libbenchmark-dev)
if [ "${1:-}" = "--test" ]; then
  packages+=(xvfb xdotool x11-utils imagemagick golly clang)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
