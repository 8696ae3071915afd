#!/usr/bin/env bash
# Installs the Debian packages one purpose needs, if missing, and says what it installs.
#
#   scripts/install-deps.sh run     build the converter and the window programs, convert logs
#   scripts/install-deps.sh test    run, plus the test suites, benchmarks and window tests
#   scripts/install-deps.sh ci      test, plus the fuzzers, the Windows cross-build under Wine and
#                                   the Debian package check (.ci/run only)
#
# Every tool a project script calls comes from one of these lists.
set -euo pipefail
purpose="${1:-test}"

# libgmt-dev and gmt-common: the interpolating gridder (a GMT session needs GMT's shared
# settings, which the library alone does not bring); libfftw3-dev and libeigen3-dev: the
# enhancement grids and the targets' dipole fits.
run_packages=(build-essential cmake pkg-config libcli11-dev nlohmann-json3-dev qt6-base-dev
              libproj-dev proj-data libgdal-dev libgmt-dev gmt-common libfftw3-dev libeigen3-dev
              fonts-dejavu-core)
# gdal-bin: the GIS tests read outputs back with GDAL's tools; xvfb, openbox, xdotool: the
# window driven on a virtual screen; locales: the comma-decimal locale; hyperfine, time, bc:
# the whole-process benchmarks.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev gdal-bin clang-format xvfb xauth
               openbox xdotool locales hyperfine time bc)
# clang and its runtime: the fuzzers; MinGW-w64, Wine and unzip: the Windows converter and its
# zip; debootstrap, dpkg-dev, fakeroot: the Debian package installed into a clean root.
ci_packages=(clang libclang-rt-14-dev g++-mingw-w64-x86-64-posix wine wine64 unzip debootstrap
             dpkg-dev fakeroot debian-archive-keyring)

case "$purpose" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  ci) packages=("${run_packages[@]}" "${test_packages[@]}" "${ci_packages[@]}") ;;
  *) echo "usage: install-deps.sh run|test|ci" >&2; exit 1 ;;
esac

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing ${#missing[@]} Debian packages for '$purpose' (with their dependencies):"
  echo "  ${missing[*]}"
  case "$purpose" in
    run) echo "This takes about 2 to 5 minutes on a fresh machine." ;;
    test) echo "This takes about 3 to 7 minutes on a fresh machine." ;;
    ci) echo "This takes about 5 to 10 minutes on a fresh machine (Wine and MinGW-w64 are large)." ;;
  esac
  start=$SECONDS
  # Running and testing need no recommended extras; CI's tools (Wine, clang, debootstrap) are
  # installed with theirs, as they are used there.
  recommends=(--no-install-recommends)
  [ "$purpose" = ci ] && recommends=()
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${recommends[@]}" \
    "${missing[@]}" >/dev/null
  echo "Installed in $((SECONDS - start)) s."
fi

# A comma-decimal locale for the locale-independence tests.
if [ "$purpose" != run ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ -f /etc/locale.gen ]; then
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
  fi
fi
