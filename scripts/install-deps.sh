#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, and only those that are missing.
set -euo pipefail

packages=(
  g++ make cmake clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libcpp-httplib-dev ca-certificates pkg-config
  libxlsxwriter-dev libzip-dev libexpat1-dev libfreexl-dev xlsx2csv python3-icalendar
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins libssl-dev fonts-dejavu-core adwaita-icon-theme xvfb xauth
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
