#!/usr/bin/env bash
# The main job: installs what is missing, builds, and converts the bundled example logs of
# both variants, one by one and as folder runs, and the two example surveys with their maps.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" run
# Only the converter: the tests, benchmarks and window programs are not needed to convert.
BUILD_TARGETS=zelvane-convert "$root/scripts/build.sh" -DZELVANE_TESTS=OFF -DZELVANE_BENCH=OFF
convert="${BUILD_DIR:-$root/build}/apps/zelvane-convert"
out="$root/out/examples"
rm -rf "$out"
for variant in 3c gradiometer; do
  mkdir -p "$out/$variant/single" "$out/$variant/folder"
  "$convert" --variant "$variant" --output-dir "$out/$variant/single" "$root/examples/$variant"/*.csv
  "$convert" --variant "$variant" --level-signals --folder "$root/examples/$variant" \
    --combined "${variant}_all" --output-dir "$out/$variant/folder"
done
# The two realistic surveys (11 reversive profiles each) as folder runs, with a PNG map of
# every combined table.
for survey in survey-3c survey-gradiometer; do
  variant=3c
  [ "$survey" = survey-gradiometer ] && variant=gradiometer
  mkdir -p "$out/$survey/folder"
  "$convert" --variant "$variant" --folder "$root/examples/$survey" --combined survey \
    --output-dir "$out/$survey/folder" --preview "$out/$survey/maps"
done
echo
echo "Converted the example logs:"
for d in "$out"/*/*; do
  echo "  $d: $(ls "$d" | wc -l) files"
done
echo "Point files (X;Y;value) are in $out; survey maps in $out/survey-*/maps"
