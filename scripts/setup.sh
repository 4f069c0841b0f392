#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent; quiet when all are present.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libwxgtk3.2-dev libwxgtk-webview3.2-dev
  ffmpeg libcurl4-openssl-dev
  xvfb xauth fonts-dejavu-core imagemagick
  libgtest-dev libgmock-dev libbenchmark-dev libswscale-dev libtiff-dev
  python3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
