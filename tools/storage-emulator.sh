#!/usr/bin/env bash
# Starts and stops the storage emulator of npm firebase-tools, its request handlers run
# under Node by tools/storage-emulator.js, for the storage contract test. It holds the
# objects of tests/contract/storage_seed.
#
#   eval "$(bash tools/storage-emulator.sh start)"   # exports FIREBASE_STORAGE_EMULATOR=http://127.0.0.1:PORT
#   bash tools/storage-emulator.sh stop
#
# firebase-tools is installed by tools/auth-emulator.sh into the same cache folder. Only
# the export line goes to standard output. When npm cannot install firebase-tools, nothing
# is exported and the contract test skips; when the installed emulator does not start,
# FIREBASE_STORAGE_EMULATOR_FAILED is exported instead, and the contract test fails.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
readonly root=$here/..
readonly cache=${XDG_CACHE_HOME:-$HOME/.cache}/user_export
readonly tools_dir=$cache/firebase-tools
readonly state_dir=$cache/storage-emulator
readonly pid_file=$state_dir/pid

say() { echo "storage-emulator: $*" >&2; }

stop_emulator() {
  [[ -f $pid_file ]] || return 0
  local pid
  pid=$(cat "$pid_file")
  if [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
    fi
    say "gestoppt (PID $pid)"
  fi
  rm -f "$pid_file"
}

report_start_failure() {
  say "$1"
  printf 'export FIREBASE_STORAGE_EMULATOR_FAILED=%q\n' "$1"
  return 1
}

start_emulator() {
  bash "$here/auth-emulator.sh" install || return 1
  stop_emulator
  mkdir -p "$state_dir"
  rm -rf "$state_dir"/run.*
  local run_dir
  run_dir=$(mktemp -d "$state_dir/run.XXXXXX")
  (
    CI=true NO_UPDATE_NOTIFIER=1 exec setsid node "$here/storage-emulator.js" --tools "$tools_dir" \
      --seed "$root/tests/contract/storage_seed" </dev/null >"$run_dir/port" 2>"$run_dir/emulator.log"
  ) &
  local pid=$!
  echo "$pid" >"$pid_file"

  local line
  for _ in $(seq 1 300); do
    line=$(head -n 1 "$run_dir/port" 2>/dev/null || true)
    if [[ $line =~ ^PORT\ ([0-9]+)$ ]]; then
      say "bereit auf 127.0.0.1:${BASH_REMATCH[1]} (PID $pid)"
      echo "export FIREBASE_STORAGE_EMULATOR=http://127.0.0.1:${BASH_REMATCH[1]}"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      tail -n 40 "$run_dir/emulator.log" >&2 || true
      rm -f "$pid_file"
      report_start_failure "der Emulator hat sich beendet, Protokoll: $run_dir/emulator.log"
      return 1
    fi
    sleep 0.2
  done
  tail -n 40 "$run_dir/emulator.log" >&2 || true
  stop_emulator
  report_start_failure "keine Antwort nach 60 s, Protokoll: $run_dir/emulator.log"
}

case "${1:-}" in
  start) start_emulator ;;
  stop) stop_emulator ;;
  *)
    echo "Aufruf: bash tools/storage-emulator.sh start|stop" >&2
    exit 2
    ;;
esac
