#!/usr/bin/env bash
# tools/format.sh --check, which the test command runs first: it names exactly the tracked
# sources that are not laid out (a name with a blank too), leaves generated and untracked
# files alone, changes nothing, and passes once tools/format.sh has laid the tree out.
# Usage: format_check_test.sh SOURCE_ROOT
set -euo pipefail
source_root=$1

if ! command -v clang-format-14 >/dev/null && ! command -v clang-format >/dev/null; then
  echo "format_check_test: clang-format missing, skipped" >&2
  exit 77
fi

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/tools" "$tree/src"
cp "$source_root/tools/format.sh" "$tree/tools/"
cp "$source_root/.clang-format" "$tree/"
cd "$tree"
git init -q .

fail() {
  echo "format_check_test: $*" >&2
  exit 1
}

printf 'int laid_out() { return 1; }\n' >src/good.cpp
printf 'int  crooked( ) {return 1;}\n' >src/bad.h
printf 'int  also_crooked ;\n' >"src/mit Leerzeichen.cpp"
printf '// Generated. Do not edit.\nint  generated ;\n' >src/generated.h
printf 'int  untracked ;\n' >src/untracked.cpp
git add src/good.cpp src/bad.h "src/mit Leerzeichen.cpp" src/generated.h
before=$(cat src/*)

status=0
output=$(bash tools/format.sh --check 2>&1) || status=$?
(( status == 1 )) || fail "--check exited with $status, not 1: $output"
expected=$'format: not laid out by .clang-format (run tools/format.sh):\n  src/bad.h\n  src/mit Leerzeichen.cpp'
[[ $output == "$expected" ]] || fail "--check said:"$'\n'"$output"$'\n'"expected:"$'\n'"$expected"
[[ $(cat src/*) == "$before" ]] || fail "--check changed a file"

bash tools/format.sh
output=$(bash tools/format.sh --check 2>&1) || fail "--check after tools/format.sh failed: $output"
[[ -z $output ]] || fail "--check of a laid-out tree said: $output"
[[ $(cat src/bad.h) == "int crooked() { return 1; }" ]] || fail "bad.h laid out as: $(cat src/bad.h)"
[[ $(cat src/generated.h) == *"int  generated ;"* ]] || fail "a generated file was laid out"
[[ $(cat src/untracked.cpp) == "int  untracked ;" ]] || fail "an untracked file was laid out"
echo "format_check_test: ok"
