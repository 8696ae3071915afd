#!/usr/bin/env bash
# Checks that every C++ source follows .clang-format; with --fix, formats them in place.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^tests/data/')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run -Werror "${files[@]}" 2>/tmp/zelvane-format.$$; then
  grep -m 20 'error:' /tmp/zelvane-format.$$ >&2 || true
  rm -f /tmp/zelvane-format.$$
  echo "Sources differ from .clang-format: run scripts/check-format.sh --fix" >&2
  exit 1
fi
rm -f /tmp/zelvane-format.$$
echo "format: ok (${#files[@]} files)"
