#!/bin/sh
# Builds both programs' window layer and renders each window, with an example log opened and
# arranged both ways, into docs/zelvane_3_component.png and docs/zelvane_gradiometer.png, and the
# processing settings beside the REPORT view of that log into docs/zelvane_processing.png.
# Needs xvfb-run (packages xvfb, xauth).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-screenshots}

cmake -S "$root" -B "$build" -DZELVANE_GUI=ON -DZELVANE_TESTS=OFF -DZELVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target zelvane-screenshot

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"

shoot() {
  XDG_RUNTIME_DIR=$runtime xvfb-run -a -s "-screen 0 1400x900x24" \
    "$build/apps/zelvane-screenshot" "$1" "$2" "$3" 1280 760 ${4:+--report "$4"}
  echo "wrote $3${4:+ and $4}"
}

mkdir -p "$root/docs"
shoot 3c "$root/examples/3c/3c_run01.csv" "$root/docs/zelvane_3_component.png" \
  "$root/docs/zelvane_processing.png"
shoot gradiometer "$root/examples/gradiometer/grad_run01.csv" "$root/docs/zelvane_gradiometer.png"
