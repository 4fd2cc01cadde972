#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build/fuzz and runs each for a bounded time, two at a time, starting from its seeds in
# fuzz/corpus/<target>. Fails on any crash, leak, time-out, memory excess or sanitizer report.
#
# Usage: tools/run-fuzz.sh [target...]      (all targets without arguments)
#   FUZZ_SECONDS   time per target, 20 by default
#   FUZZ_JOBS      targets run at once, 2 by default
# What a run found stays in build/fuzz/runs/<target>/: the new inputs, the log and, after
# a failure, the input that caused it. Replay one with: build/fuzz/bin/fuzz_<target> FILE
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-20}
jobs=${FUZZ_JOBS:-2}
build=build/fuzz
all_targets=(photo_decoding project_listing listing_stream rc_mapping sign_in_refusal number_reading stored_time camera_head)
targets=("$@")
(( ${#targets[@]} )) || targets=("${all_targets[@]}")

if [[ ! -f "$build/build.ninja" ]]; then
  # A unity build, as run-tests.sh makes its trees.
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DUSER_EXPORT_FUZZ=ON -DCMAKE_UNITY_BUILD=ON >/dev/null
fi
cmake --build "$build" -j 2

# Leaks are looked for after every input and at exit; undefined behaviour stops the run.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# No leak is excused here, neither of the program nor of the libraries under it.
unset LSAN_OPTIONS

# Per target: the largest input tried and the time one input may take. Photos get room
# for real headers and tables; a crafted header must still not make one input slow or
# big, so memory is bounded per process and per allocation.
options_of() {
  case $1 in
    photo_decoding) echo "-max_len=32768 -timeout=20" ;;
    camera_head) echo "-max_len=65536 -timeout=5" ;;
    project_listing|listing_stream) echo "-max_len=8192 -timeout=10" ;;
    *) echo "-max_len=4096 -timeout=5" ;;
  esac
}

run_target() {
  local target=$1
  local dir=$build/runs/$target
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  local dict=()
  [[ -f "fuzz/$target.dict" ]] && dict=(-dict="fuzz/$target.dict")
  # Stacks of 1 MB, what Windows gives a program's threads: recursion that input can
  # drive overflows at an eighth of the depth it needs under Linux's 8 MB.
  ulimit -s 1024
  # New inputs go to the scratch folder first named; the seeds are only read.
  "$build/bin/fuzz_$target" "$dir/corpus" "fuzz/corpus/$target" "${dict[@]}" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/" $(options_of "$target") \
    >"$dir/log" 2>&1
}

summary() {
  local target=$1 rc=$2
  local dir=$build/runs/$target
  local runs peak seeds found
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$dir/log" | tail -1)
  seeds=$(find "fuzz/corpus/$target" -type f | wc -l)
  found=$(find "$dir/corpus" -type f | wc -l)
  if (( rc == 0 )); then
    printf 'fuzz %-16s ok      %8s Eingaben in %s s, %s Seeds + %s neue, höchstens %s MB\n' \
      "$target" "${runs:-?}" "$seconds" "$seeds" "$found" "${peak:-?}"
  else
    printf 'fuzz %-16s FEHLER  (Exit %s) nach %s Eingaben, Log: %s/log\n' "$target" "$rc" "${runs:-?}" "$dir"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|Fuzz-Prüfung|ALARM|.*-out-of-memory|.*timeout)' \
      "$dir/log" | head -20 | sed 's/^/    /' || true
    ls "$dir/artifacts" 2>/dev/null | sed "s|^|    Eingabe: $dir/artifacts/|" || true
  fi
}

declare -A pid_of=()
failed=0
finish_one() {
  local done_pid rc=0 t
  wait -n -p done_pid "${pid_of[@]}" || rc=$?
  for t in "${!pid_of[@]}"; do
    if [[ ${pid_of[$t]} == "$done_pid" ]]; then
      summary "$t" "$rc"
      (( rc == 0 )) || failed=1
      unset "pid_of[$t]"
    fi
  done
}
for target in "${targets[@]}"; do
  if [[ ! -d "fuzz/corpus/$target" ]]; then
    echo "Unbekanntes Fuzz-Ziel: $target (bekannt: ${all_targets[*]})" >&2
    exit 2
  fi
  while (( ${#pid_of[@]} >= jobs )); do finish_one; done
  run_target "$target" &
  pid_of[$target]=$!
done
while (( ${#pid_of[@]} )); do finish_one; done
exit "$failed"
