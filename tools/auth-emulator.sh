#!/usr/bin/env bash
# Starts and stops the official Firebase Authentication emulator (npm package
# firebase-tools) for the sign-in contract test. It runs on Node.js alone, no Java.
#
#   eval "$(bash tools/auth-emulator.sh start)"   # exports FIREBASE_AUTH_EMULATOR=http://127.0.0.1:PORT
#   bash tools/auth-emulator.sh stop
#   bash tools/auth-emulator.sh install           # only installs firebase-tools (tools/storage-emulator.sh)
#
# firebase-tools is installed once into a cache folder outside the repository. Only the
# export line goes to standard output; every message goes to standard error. When npm
# cannot install firebase-tools, nothing is exported and the contract test skips; when
# the installed emulator does not start, FIREBASE_AUTH_EMULATOR_FAILED is exported
# instead, and the contract test fails.
set -euo pipefail

readonly firebase_tools_version=15.37.0
readonly project=demo-userexport
readonly cache=${XDG_CACHE_HOME:-$HOME/.cache}/user_export
readonly tools_dir=$cache/firebase-tools
readonly firebase=$tools_dir/node_modules/.bin/firebase
readonly state_dir=$cache/auth-emulator
readonly pid_file=$state_dir/pid

say() { echo "auth-emulator: $*" >&2; }

installed_version() {
  node -p "require('$tools_dir/node_modules/firebase-tools/package.json').version" 2>/dev/null || true
}

install_firebase_tools() {
  if [[ -x $firebase && $(installed_version) == "$firebase_tools_version" ]]; then
    return 0
  fi
  if ! command -v npm >/dev/null 2>&1; then
    say "npm fehlt: firebase-tools kann nicht installiert werden"
    return 1
  fi
  say "installiere firebase-tools@$firebase_tools_version nach $tools_dir"
  mkdir -p "$cache"
  local staging
  staging=$(mktemp -d "$cache/firebase-tools.XXXXXX")
  # Installed aside and moved in whole, so that a broken install never looks complete.
  if npm install --prefix "$staging" --no-audit --no-fund --loglevel=error \
      "firebase-tools@$firebase_tools_version" >&2; then
    rm -rf "$tools_dir"
    mv "$staging" "$tools_dir"
  else
    rm -rf "$staging"
    say "npm konnte firebase-tools nicht installieren"
    return 1
  fi
}

free_port() {
  node -e 'const s = require("net").createServer();
           s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });'
}

answers() {
  node -e 'require("http").get(process.argv[1], r => process.exit(r.statusCode === 200 ? 0 : 1))
             .on("error", () => process.exit(1));' "http://127.0.0.1:$1/" 2>/dev/null
}

stop_emulator() {
  [[ -f $pid_file ]] || return 0
  local pid
  pid=$(cat "$pid_file")
  if [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null; then
    # The emulator leads its own process group: its Node children go with it.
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

# Exports the reason, so that the contract test fails rather than skips.
report_start_failure() {
  say "$1"
  printf 'export FIREBASE_AUTH_EMULATOR_FAILED=%q\n' "$1"
  return 1
}

start_emulator() {
  install_firebase_tools || return 1
  stop_emulator
  mkdir -p "$state_dir"
  rm -rf "$state_dir"/run.*
  local run_dir port hub_port logging_port
  run_dir=$(mktemp -d "$state_dir/run.XXXXXX")
  port=$(free_port)
  hub_port=$(free_port)
  logging_port=$(free_port)
  cat >"$run_dir/firebase.json" <<EOF
{
  "emulators": {
    "auth": {"host": "127.0.0.1", "port": $port},
    "hub": {"host": "127.0.0.1", "port": $hub_port},
    "logging": {"host": "127.0.0.1", "port": $logging_port},
    "ui": {"enabled": false}
  }
}
EOF
  say "starte auf 127.0.0.1:$port (Protokoll: $run_dir/emulator.log)"
  # Its own session and process group; no handle on this script's output, which the
  # caller reads to its end.
  (
    cd "$run_dir"
    CI=true NO_UPDATE_NOTIFIER=1 exec setsid "$firebase" emulators:start --only auth \
      --project "$project" </dev/null >"$run_dir/emulator.log" 2>&1
  ) &
  local pid=$!
  echo "$pid" >"$pid_file"

  for _ in $(seq 1 300); do
    if answers "$port"; then
      say "bereit (PID $pid)"
      echo "export FIREBASE_AUTH_EMULATOR=http://127.0.0.1:$port"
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
  install) install_firebase_tools ;;
  *)
    echo "Aufruf: bash tools/auth-emulator.sh start|stop|install" >&2
    exit 2
    ;;
esac
