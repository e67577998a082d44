#!/usr/bin/env bash
# Installs the Debian packages that building and running need, and with --test
# also what the tests need; only what is missing, through sudo when not root.
set -euo pipefail
packages=(cmake make g++ pkg-config libsdl2-dev libsdl2-ttf-dev libx11-dev zlib1g-dev fonts-terminus libgtest-dev libbenchmark-dev)
if [ "${1:-}" = "--test" ]; then
  packages+=(xvfb xdotool x11-utils imagemagick golly clang clang-format xclip time)
fi
# One query for all of them keeps the common case (nothing missing) fast.
installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null |
  awk '$1 == "ii" { sub(/:.*/, "", $2); print $2 }' || true)
missing=()
for p in "${packages[@]}"; do
  grep -qx -- "$p" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Missing packages (install as root): ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
