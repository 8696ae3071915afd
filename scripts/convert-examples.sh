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
  "$convert" --variant "$variant" --folder "$root/examples/$survey" --combined "$survey" \
    --output-dir "$out/$survey/folder" --preview "$out/$survey/maps"
done
echo
echo "Converted the example logs:"
for d in "$out"/*/*; do
  echo "  $d: $(ls "$d" | wc -l) files"
done
cat <<'TEXT'

What is where:
  */single   each log on its own: GPS_ and ENC_ point files (X;Y;value) named after the log,
             raw readings in nT (no level removed).
  */folder   each folder as one run: the combined files. ALL_<name>.txt holds every log's rows
             one after the other; GPS_..._<name>.txt and ENC_..._<name>.txt hold every log's
             readings. The 3c and gradiometer folders are run with --level-signals, so their
             values are readings minus each sensor's mean (near 0); the surveys are not.
  survey-*/maps  a PNG map per combined table of the two example surveys, titled after the
             survey; GPS maps from metre-true positions (the point files keep the specified
             placement, see README).
TEXT
echo "Point files are in $out; survey maps in $out/survey-*/maps"
