#!/usr/bin/env bash
# tools/function_lengths.py: it measures each function from its head to its closing
# brace whatever braces stand in literals and comments, leaves out a marked table, and
# fails naming each function over the limit.
# Usage: function_lengths_test.sh SOURCE_ROOT
set -euo pipefail
source_root=$1
tool="$source_root/tools/function_lengths.py"
sample="$source_root/tests/tools/fixtures/function_lengths/sample.cpp"

fail() {
  echo "function_lengths_test: $*" >&2
  exit 1
}

listed=$(python3 "$tool" --all "$sample")
expected="$sample:34: three_lines_inline: 3 lines
$sample:13: seven_lines: 7 lines
$sample:21: nine_lines_with_a_raw_string: 9 lines
$sample:42: five_lines_head_over_two: 5 lines
$sample:40: Holder::declared_only: 1 lines"
sorted() { sort <<<"$1"; }
[[ $(sorted "$listed") == $(sorted "$expected") ]] || fail "listed:
$listed
expected:
$expected"

# Over the limit: named, and the exit status says so.
if out=$(python3 "$tool" --max 6 "$sample" 2>&1); then fail "no failure at --max 6"; fi
grep -q "seven_lines: 7 lines" <<<"$out" || fail "seven_lines not named: $out"
grep -q "nine_lines_with_a_raw_string: 9 lines" <<<"$out" || fail "nine_lines not named: $out"
! grep -q "five_lines" <<<"$out" || fail "five_lines named: $out"
python3 "$tool" --max 9 "$sample" >/dev/null || fail "a failure at --max 9"
echo "function_lengths_test: passed"
