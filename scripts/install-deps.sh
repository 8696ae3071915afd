#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, if missing.
set -euo pipefail

packages=(build-essential cmake pkg-config libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev libproj-dev proj-data libgdal-dev gdal-bin nlohmann-json3-dev
          fonts-dejavu-core clang-format xvfb xauth openbox xdotool locales clang
          libclang-rt-14-dev hyperfine time bc
          g++-mingw-w64-x86-64-posix wine64 debootstrap dpkg-dev fakeroot)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# A comma-decimal locale for the locale-independence tests.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  if [ -f /etc/locale.gen ]; then
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
  fi
fi
