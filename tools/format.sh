#!/usr/bin/env bash
# Lays out every tracked C++ source with the repository's .clang-format.
# Usage: tools/format.sh [--check]
#   --check   changes nothing; names the files that are not laid out and exits 1 if any
# Generated files (user_export/cloud/unicode_tables.inc and any file marked "Do not edit")
# and build trees are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *) echo "usage: tools/format.sh [--check]" >&2; exit 2 ;;
esac

# Debian 12's clang-format is version 14; other versions lay out some lines differently.
formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z $formatter ]]; then
  echo "format: clang-format missing (tools/setup.sh --tests installs it)" >&2
  exit 2
fi

files=()
while IFS= read -r -d '' f; do
  [[ $f == build/* || $f == */build/* ]] && continue
  [[ $(head -n 3 -- "$f") == *"Do not edit"* ]] && continue
  files+=("$f")
done < <(git ls-files -z -- '*.cpp' '*.h')

(( ${#files[@]} )) || exit 0
if ! $check; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" "$formatter" --style=file -i
  exit
fi
# The files by name, once each, rather than clang-format's line-by-line complaints.
status=0
complaints=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 16 -P "$(nproc)" "$formatter" --style=file --dry-run -Werror --ferror-limit=1 2>&1 >/dev/null) ||
  status=$?
mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$complaints" | sort -u)
if (( ${#unformatted[@]} )); then
  echo "format: not laid out by .clang-format (run tools/format.sh):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
if (( status != 0 )); then
  printf '%s\n' "$complaints" >&2
  echo "format: clang-format failed" >&2
  exit 1
fi
