#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest: once in the
# release build, once more with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# Wall time of each stage, printed at the end however the run ends: what a slow CI run
# spent its time on.
stage_times=()
stage() {
  local name=$1; shift
  local start=$SECONDS status=0
  "$@" || status=$?
  stage_times+=("$(printf '%5d s  %s' $((SECONDS - start)) "$name")")
  return $status
}
print_stage_times() {
  echo "run-tests: Zeit je Schritt:"
  local t
  for t in "${stage_times[@]}"; do echo "  $t"; done
  echo "  $(printf '%5d s  %s' "$SECONDS" gesamt)"
}

# Servers that the tests share; each stops when this script ends, however it ends; the
# stage times come last.
stoppers=()
cleanup() {
  for s in "${stoppers[@]}"; do eval "$s" || true; done
  print_stage_times
}
trap cleanup EXIT

stage "Pakete" bash tools/setup.sh --tests

# The layout first: a file not laid out by .clang-format fails the run in seconds, not
# after the builds.
if ! bash tools/format.sh --check; then
  echo "run-tests: Quelltext nicht nach .clang-format gesetzt (Dateien oben); tools/format.sh setzt ihn" >&2
  exit 1
fi

# The compiler cache serves every clone of the repository, wherever it lies.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true

# Unity builds: each target's files are compiled together, eight at a time, so that the
# headers of Qt, nlohmann and GoogleTest and their templates are compiled once a batch
# rather than once a file. Cold on two cores: the release tree in 279 s instead of 637, the
# sanitizer tree in 435 s instead of 819.
configure_and_build() {
  local dir=$1; shift
  if [[ ! -f "$dir/build.ninja" ]]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_UNITY_BUILD=ON "$@" >/dev/null
  elif grep -qx 'USER_EXPORT_TESTS:BOOL=OFF' "$dir/CMakeCache.txt"; then
    cmake "$dir" "$@" >/dev/null  # made by run-demo.sh without the tests
  fi
  cmake --build "$dir"
}

stage "Release-Build" configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DUSER_EXPORT_TESTS=ON -DUSER_EXPORT_BENCH=ON
# Line tables (-g1) are what the sanitizers' reports need; full debug information made each
# file take a fifth longer to compile and its object three times larger to link.
stage "Sanitizer-Build" configure_and_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
  -DUSER_EXPORT_SANITIZE=ON -DUSER_EXPORT_BENCH=OFF

if [[ -f tools/auth-emulator.sh ]]; then
  if eval "$(bash tools/auth-emulator.sh start)"; then
    stoppers+=("bash tools/auth-emulator.sh stop")
  fi
  if [[ -z ${FIREBASE_AUTH_EMULATOR:-} ]]; then
    echo "run-tests: kein Auth-Emulator: die Vertragstests der Anmeldung werden übersprungen" \
         "(mit CI=true schlagen sie fehl)" >&2
  fi
fi
# The storage emulator's request handlers under Node, for the storage contract test.
if [[ -f tools/storage-emulator.sh ]]; then
  if eval "$(bash tools/storage-emulator.sh start)"; then
    stoppers+=("bash tools/storage-emulator.sh stop")
  fi
  if [[ -z ${FIREBASE_STORAGE_EMULATOR:-} ]]; then
    echo "run-tests: kein Storage-Emulator: der Vertragstest der Fotoablage wird übersprungen" \
         "(mit CI=true schlägt er fehl)" >&2
  fi
fi

export QT_QPA_PLATFORM=offscreen
# Twice as many at once as there are cores: many release tests wait on the devserver's
# delays and on time-outs rather than compute, and at one a core the cores stood half idle.
stage "Release-Tests" ctest --test-dir build/release --output-on-failure -j "$((2 * $(nproc)))"

# The Debian package installed, used and removed. It changes the machine, so only as
# root (as in CI), and never where the package is installed already.
if [[ $(id -u) -eq 0 ]]; then
  stage "Pakettest" bash tests/install/package_test.sh build/release
else
  echo "run-tests: nicht root: der Pakettest (tests/install/package_test.sh) wird übersprungen" >&2
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
stage "Sanitizer-Tests" ctest --test-dir build/sanitize --output-on-failure -j "$(nproc)"

# Every reader of outside bytes under libFuzzer, FUZZ_SECONDS (20) each, two at a time:
# eight targets keep the whole run within its half hour on two cores.
stage "Fuzzing" bash tools/run-fuzz.sh
