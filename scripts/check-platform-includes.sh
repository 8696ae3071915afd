#!/usr/bin/env bash
# Only src/platform/ speaks to the operating system: no other source of the programs may
# include a system header. Prints each offending line and fails if there is one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](unistd\.h|fcntl\.h|dirent\.h|windows\.h|io\.h|direct\.h|shellapi\.h|sys/[^>"]*)[>"]'
if offending=$(grep -rniE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
                 "$pattern" src apps | grep -v '^src/platform/'); then
  echo "System headers outside src/platform/:" >&2
  echo "$offending" >&2
  exit 1
fi
echo "platform includes: ok"
