#!/usr/bin/env bash
# The Windows converter: cross-builds zelvane-convert.exe with MinGW-w64 into build-mingw/ and
# runs it under Wine on every golden case (the folder runs included), once with the case's
# input where it lies and once inside a Cyrillic-named folder with a Cyrillic-named log, then
# runs the number-text suites (the sweep among them) there. Every file must be byte-identical
# to the expected one. Needs g++-mingw-w64-x86-64-posix and wine64 (scripts/install-deps.sh).
#
#   scripts/windows-check.sh [BUILD_DIR]        (default: build-mingw)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-mingw}"
golden="$root/tests/data/golden"

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
  echo "windows-check: MinGW-w64 (posix) or Wine missing; run scripts/install-deps.sh" >&2
  exit 1
fi

echo "== cross build (MinGW-w64) into $build"
mkdir -p "$build/cli11" "$build/json"
ln -sfn /usr/include/CLI "$build/cli11/CLI"
ln -sfn /usr/include/nlohmann "$build/json/nlohmann"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVANE_GUI=OFF -DZELVANE_GEO=OFF -DZELVANE_BENCH=OFF \
  -DZELVANE_RENDER=OFF -DZELVANE_EXPORT=OFF -DZELVANE_SURFACE=OFF -DZELVANE_TARGETS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DZELVANE_CLI11_INCLUDE_DIR="$build/cli11" -DZELVANE_JSON_INCLUDE_DIR="$build/json" >/dev/null
cmake --build "$build" -j1 --target zelvane-convert number_text_sweep_test number_text_test \
  path_names_test

exe="$build/apps/zelvane-convert.exe"
export WINEDEBUG=-all WINEARCH=win64 WINEPREFIX="$build/wineprefix"
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko prompts
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== Wine prefix in $WINEPREFIX"
  wineboot --init >/dev/null 2>&1 || true
fi
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

# A Unix path as Wine's Windows path on drive Z:, with backslashes.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

work="$build/windows-check"
rm -rf "$work"
mkdir -p "$work"
failures=0

# Runs one golden case: $1 the case folder, $2 the folder holding its input, $3 the output
# folder, $4 an optional rename of the log's stem (old=new) for the expected names.
run_case() {
  local case_dir="$1" input="$2" out="$3" rename="${4:-}"
  local name args=() expected_status expected_text status
  name="$(basename "$case_dir")${rename:+ (renamed ${rename%%=*} -> ${rename#*=})}"
  mkdir -p "$out"
  while IFS= read -r arg || [ -n "$arg" ]; do
    arg="${arg%$'\r'}"
    [ -n "$arg" ] || continue
    [ -z "$rename" ] || arg="${arg//${rename%%=*}/${rename#*=}}"
    arg="${arg//\{in\}/$(winpath "$input")}"
    arg="${arg//\{out\}/$(winpath "$out")}"
    args+=("$arg")
  done <"$case_dir/args"
  expected_status="$(sed -n 1p "$case_dir/status")"
  expected_text="$(sed -n 2p "$case_dir/status")"
  set +e
  wine "$exe" "${args[@]}" </dev/null >"$out.stdout" 2>"$out.stderr"
  status=$?
  set -e
  local bad=0
  if [ "$status" != "$expected_status" ]; then
    echo "  $name: exit status $status, expected $expected_status" >&2
    bad=1
  fi
  if [ -n "$expected_text" ] && ! grep -qF "$expected_text" "$out.stderr"; then
    echo "  $name: standard error lacks '$expected_text':" >&2
    sed 's/^/    /' "$out.stderr" >&2
    bad=1
  fi
  local want got file
  want="$(if [ -d "$case_dir/expected" ]; then cd "$case_dir/expected" && ls -A; fi | { if [ -n "$rename" ]; then sed "s/${rename%%=*}/${rename#*=}/"; else cat; fi; } | sort)"
  got="$(cd "$out" && ls -A | sort)"
  if [ "$want" != "$got" ]; then
    echo "  $name: files written differ: got [$(echo $got)] expected [$(echo $want)]" >&2
    bad=1
  fi
  for file in "$case_dir"/expected/*; do
    [ -e "$file" ] || continue
    local base
    base="$(basename "$file")"
    [ -z "$rename" ] || base="${base//${rename%%=*}/${rename#*=}}"
    [ -f "$out/$base" ] || continue
    if ! cmp -s "$file" "$out/$base"; then
      echo "  $name: $base differs from the expected file in" \
        "$(diff <(tr -d '\r' <"$file") <(tr -d '\r' <"$out/$base") | grep -c '^>') line(s):" >&2
      diff <(tr -d '\r' <"$file") <(tr -d '\r' <"$out/$base") | head -6 | sed 's/^/    /' >&2
      bad=1
    fi
  done
  if [ "$bad" -eq 0 ]; then echo "  ok  $name"; else failures=$((failures + 1)); fi
}

echo "== golden cases under Wine"
for case_dir in "$golden"/*/; do
  case_dir="${case_dir%/}"
  run_case "$case_dir" "$case_dir/input" "$work/out/$(basename "$case_dir")"
done

# "Съёмка/полевые данные" (survey/field data) and "профиль" (profile): names outside the
# ANSI code page, which only the wide-character calls can open.
echo "== Cyrillic folder and log names under Wine"
cyrillic="$work/Съёмка/полевые данные"
for case in 3c-plain grad-levels folder-3c 3c-empty; do
  rm -rf "$cyrillic"
  mkdir -p "$cyrillic"
  cp -r "$golden/$case/input/." "$cyrillic/"
  stem="$(cd "$golden/$case/input" && ls | head -1)"
  stem="${stem%.csv}"
  if [ "${case#folder}" = "$case" ]; then
    mv "$cyrillic/$stem.csv" "$cyrillic/профиль_$stem.csv"
    run_case "$golden/$case" "$cyrillic" "$work/Съёмка/вывод $case" "$stem=профиль_$stem"
  else
    run_case "$golden/$case" "$cyrillic" "$work/Съёмка/вывод $case"
  fi
done

echo "== number-text suites under Wine"
for suite in number_text_sweep_test number_text_test path_names_test; do
  if wine "$build/tests/$suite.exe" --gtest_brief=1 >"$work/$suite.log" 2>&1; then
    echo "  ok  $suite ($(grep -o '[0-9]* tests\?' "$work/$suite.log" | tail -1))"
  else
    echo "  $suite failed:" >&2
    tail -30 "$work/$suite.log" | sed 's/^/    /' >&2
    failures=$((failures + 1))
  fi
done

echo "== Windows zip of the converter"
rm -rf "$build/packages"
(cd "$build" && cpack -G ZIP >/dev/null)
zip_file="$(ls "$build"/packages/zelvane-convert-*-windows-x86_64.zip)"
# The listing is taken whole first: grep -q would close the pipe early, and under pipefail the
# listing's broken pipe would count as a failure.
listing="$(unzip -l "$zip_file")"
if grep -q 'bin/zelvane-convert.exe' <<<"$listing"; then
  echo "  ok  $(basename "$zip_file")"
else
  echo "  $(basename "$zip_file") lacks bin/zelvane-convert.exe" >&2
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "windows-check: $failures check(s) failed" >&2
  exit 1
fi
echo "windows-check: all passed"
