#!/usr/bin/env bash
# Fails when a product source includes a file with "../" in its path: such an include climbs out
# of its folder, and so out of its layer, where the per-layer include roots cannot see it. Every
# include is written from the repository root instead. Test folders (tests/, */tests/) include
# their neighbours' test support and are left out; so are the build trees at the top (build*).
# Usage: checkincludes.sh [root] (default: the repository holding this script).
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
if [[ ! -d "$root" ]]; then
  echo "checkincludes.sh: no folder $root" >&2
  exit 2
fi

offenders="$(find "$root" \
    \( -path "$root/.git" -o -path "$root/build*" -o \( -type d -name tests \) \) -prune -o \
    -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.hh' -o -name '*.inl' -o -name '*.ipp' \
      -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.mm' \) -print0 |
  xargs -0 -r grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]*\.\.[/\\]' || true)"

if [[ -n "$offenders" ]]; then
  echo "includes that climb out of their folder with ../ (write them from the repository root):" >&2
  printf '%s\n' "${offenders//$root\//}" >&2
  exit 1
fi
echo "no include climbs out of its folder"
