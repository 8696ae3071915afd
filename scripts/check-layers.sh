#!/usr/bin/env bash
# Includes point downward only (ARCHITECTURE.md, "Layers"). From the top:
#
#   5  apps/
#   4  src/shell/window/                                  the window, above the rest of shell/
#   3  src/shell/  src/export/  src/render/  src/geo/  src/interpolation/
#   2  src/processing/  src/mapping/  src/positioning/  src/output/
#   1  src/survey/
#   0  src/platform/
#
# Fails on any #include "dir/..." of a source in src/ or apps/ that names a higher layer than
# the source's own, and on a library's headers outside the layer that owns it: Qt outside
# src/render/ and src/shell/window/ (apps/, tests/ and bench/ may use it), GDAL, OGR and SQLite
# outside src/export/, PROJ outside src/geo/, GMT outside src/interpolation/, FFTW and Eigen outside src/targets/. The tests and benchmarks are not checked for the
# libraries: they read the GIS files back through GDAL and SQLite. Prints each offending line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

sources() {  # the C++ sources under the given folders, one path a line
  find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) \
    2>/dev/null | LC_ALL=C sort
}

# The layer of a path inside src/ (the source's folder or an include's): its rank, or nothing
# for a folder outside the layers.
rank_of() {
  case "$1" in
    shell/window/*) echo 4 ;;
    shell/* | export/* | render/* | geo/* | interpolation/* | targets/*) echo 3 ;;
    processing/* | mapping/* | positioning/* | output/*) echo 2 ;;
    survey/*) echo 1 ;;
    platform/*) echo 0 ;;
  esac
}

failures=0
report() {  # $1 what is wrong, $2 the offending lines ("path:line:text"), if any
  [ -n "$2" ] || return 0
  echo "$1:" >&2
  echo "$2" >&2
  failures=$((failures + $(wc -l <<<"$2")))
}

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*'

upward() {  # every include of a higher layer than the including source's
  local file own line text target rank
  while IFS= read -r file; do
    case "$file" in
      apps/*) own=5 ;;
      *) own="$(rank_of "${file#src/}")" ;;
    esac
    [ -n "$own" ] || continue
    while IFS=: read -r line text; do
      target="$(sed -E "s/${include}\"([^\"]*)\".*/\\1/" <<<"$text")"
      rank="$(rank_of "$target")"
      if [ -n "$rank" ] && ((rank > own)); then
        echo "$file:$line:$text"
      fi
    done < <(grep -nE "${include}\"[^\"]+/" "$file" || true)
  done < <(sources src apps)
}
report "Includes from a lower layer into a higher one" "$(upward)"

# A library's headers outside the layer that owns it. $1: the pattern of the header names,
# $2: the folders allowed to include them (a grep -E pattern of paths), then the folders checked.
outside() {
  local headers="$1" allowed="$2"
  shift 2
  mapfile -t files < <(sources "$@")
  ((${#files[@]})) || return 0
  grep -HnE "${include}[<\"](${headers})[>\"]" "${files[@]}" | grep -vE "^(${allowed})" || true
}

report "Qt outside src/render/ and src/shell/window/" \
  "$(outside 'Q[A-Za-z0-9_]*|Qt[A-Za-z0-9_]*/[^>"]*' 'src/render/|src/shell/window/|apps/|tests/|bench/' \
       src apps tests bench fuzz examples)"
report "GDAL, OGR or SQLite outside src/export/" \
  "$(outside 'gdal[A-Za-z0-9_]*\.h|ogr[A-Za-z0-9_]*\.h|cpl_[A-Za-z0-9_]*\.h|sqlite3[A-Za-z0-9_]*\.h' \
       'src/export/' src apps fuzz examples)"
report "PROJ outside src/geo/" \
  "$(outside 'proj\.h|proj_[A-Za-z0-9_]*\.h|geodesic\.h|proj/[^>"]*' 'src/geo/' src apps fuzz examples)"
report "GMT outside src/interpolation/" \
  "$(outside 'gmt[A-Za-z0-9_]*\.h|gmt/[^>"]*' 'src/interpolation/' src apps fuzz examples)"
report "FFTW or Eigen outside src/targets/" \
  "$(outside 'fftw3\.h|Eigen/[^>"]*|unsupported/Eigen/[^>"]*' 'src/targets/' src apps fuzz examples)"

if ((failures)); then
  echo "layers: $failures offending include(s); see ARCHITECTURE.md, \"Layers\"" >&2
  exit 1
fi
echo "layers: ok"
