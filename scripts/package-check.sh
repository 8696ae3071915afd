#!/usr/bin/env bash
# The Debian package: builds it with CPack, installs it with apt into a clean Debian root made
# by debootstrap, and converts an example log there with the installed converter; the point
# files must equal the expected ones. The pristine root is kept in out/package-root/base so
# that reruns skip debootstrap. Needs root (chroot), debootstrap, dpkg-dev and the Debian
# mirror; without the mirror the check is skipped with a message.
#
#   scripts/package-check.sh [BUILD_DIR]        (default: build-package)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-package}"
mirror="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
suite="${DEBIAN_SUITE:-bookworm}"
cache="$root/out/package-root"
case_dir="$root/tests/data/golden/3c-plain"

if [ "$(id -u)" -ne 0 ]; then
  echo "package-check: needs root for chroot; skipped" >&2
  exit 0
fi

echo "== package build in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVANE_GUI=ON \
  -DZELVANE_GEO=ON -DZELVANE_TESTS=OFF -DZELVANE_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  >/dev/null
cmake --build "$build" -j2 --target zelvane-convert Zelvane_3_component Zelvane_Gradiometer
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/packages/zelvane_*.deb)"
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Depends
contents="$(dpkg-deb --contents "$deb" | awk '{print $6}')"
for path in ./usr/bin/zelvane-convert ./usr/bin/Zelvane_3_component ./usr/bin/Zelvane_Gradiometer \
            ./usr/share/man/man1/zelvane-convert.1 \
            ./usr/share/applications/zelvane-three-component.desktop \
            ./usr/share/applications/zelvane-gradiometer.desktop \
            ./usr/share/icons/hicolor/scalable/apps/zelvane.svg; do
  grep -qx "$path" <<<"$contents" || { echo "package-check: $path missing from the package" >&2; exit 1; }
done

if [ ! -f "$cache/base/.complete" ]; then
  echo "== clean Debian root ($suite, minbase) into $cache/base"
  if ! command -v debootstrap >/dev/null; then
    echo "package-check: debootstrap missing; install check skipped" >&2
    exit 0
  fi
  rm -rf "$cache/base"
  mkdir -p "$cache"
  if ! debootstrap --variant=minbase "$suite" "$cache/base" "$mirror" >"$cache/debootstrap.log" 2>&1; then
    echo "package-check: debootstrap could not reach $mirror (see $cache/debootstrap.log);" \
      "install check skipped" >&2
    exit 0
  fi
  touch "$cache/base/.complete"
fi

run="$cache/run"
cleanup() {
  mountpoint -q "$run/proc" && umount "$run/proc" || true
}
trap cleanup EXIT
rm -rf "$run"
cp -a "$cache/base" "$run"
cp /etc/resolv.conf "$run/etc/resolv.conf" 2>/dev/null || true
mount -t proc proc "$run/proc"
mkdir -p "$run/tmp/check/input"
cp "$deb" "$run/tmp/check/"
cp "$case_dir/input/"* "$run/tmp/check/input/"

echo "== apt install into the clean root"
if ! chroot "$run" apt-get update -qq >/dev/null 2>&1; then
  echo "package-check: the clean root cannot reach $mirror; install check skipped" >&2
  exit 0
fi
DEBIAN_FRONTEND=noninteractive chroot "$run" apt-get install -y -qq --no-install-recommends \
  "/tmp/check/$(basename "$deb")" >"$cache/apt-install.log" 2>&1 ||
  { tail -20 "$cache/apt-install.log" >&2; exit 1; }

echo "== convert an example log with the installed converter"
chroot "$run" zelvane-convert --version
chroot "$run" zelvane-convert --variant 3c --output-dir /tmp/check/out /tmp/check/input/run101.csv
diff -r "$case_dir/expected" "$run/tmp/check/out"
chroot "$run" sh -c 'ldd /usr/bin/Zelvane_3_component | grep "not found"' &&
  { echo "package-check: a library of the window program is missing" >&2; exit 1; }
echo "package-check: installed and converted in a clean $suite root"
