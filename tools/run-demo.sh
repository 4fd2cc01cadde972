#!/usr/bin/env bash
# The demo: installs what is missing, builds, installs the program into ./demo-install,
# generates the demo data, starts the local devserver with it, and runs the program
# against it. The devserver stops when the window closes. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/release
prefix=$root/demo-install
data=$prefix/demo-data

# A window needs a display; say so before spending minutes on a build.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  cat >&2 <<'EOF'
Kein Display gefunden: weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt. Die Demo öffnet
ein Fenster und braucht eine grafische Sitzung (oder z. B. "ssh -X" bzw. Xvfb).
No display found: neither DISPLAY nor WAYLAND_DISPLAY is set. The demo opens a window
and needs a graphical session (or e.g. "ssh -X" or Xvfb).
EOF
  exit 1
fi

bash tools/setup.sh --demo

# The same build folder as tools/run-tests.sh, with the demo's mapping file to install.
# Made here first, it leaves out the tests and benchmarks, whose tools the demo does not
# install; run-tests.sh adds them later.
mapping=$root/tools/demo_data/rc_to_standard_mapping.json
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUSER_EXPORT_MAPPING_FILE="$mapping" \
    -DUSER_EXPORT_TESTS=OFF -DUSER_EXPORT_BENCH=OFF
elif ! grep -qxF "USER_EXPORT_MAPPING_FILE:FILEPATH=$mapping" "$build/CMakeCache.txt"; then
  cmake "$build" -DUSER_EXPORT_MAPPING_FILE="$mapping" >/dev/null
fi
cmake --build "$build" --target user_export user_export_batch devserver demo_data
cmake --install "$build" --prefix "$prefix" >/dev/null

echo "Erzeuge die Demo-Daten in $data (beim ersten Mal dauern die Fotos etwa eine Minute) …"
"$build/tools/demo_data/demo_data" --data "$data"

# The devserver picks a free loopback port and names it on its first line.
log=$prefix/devserver.log
"$build/tools/devserver/devserver" --data "$data" >"$log" 2>&1 &
server_pid=$!
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
}
trap stop_server EXIT
trap 'exit 130' INT TERM

port=
for _ in $(seq 100); do
  if read -r word value <"$log" && [[ "$word" == PORT ]]; then
    port=$value
    break
  fi
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z "$port" ]]; then
  echo "Der devserver ist nicht gestartet (the devserver did not start):" >&2
  cat "$log" >&2
  exit 1
fi

"$build/tools/demo_data/demo_data" --ini "$prefix/user_export.ini" --port "$port"
read -r user password < <("$build/tools/demo_data/demo_data" --account)

cat <<EOF

  Demo-Backend läuft auf http://127.0.0.1:$port (Daten: $data)
  Anmelden mit / sign in with:   Benutzername: $user    Passwort: $password

EOF

status=0
"$prefix/user_export" || status=$?
exit "$status"
