#!/usr/bin/env bash
# The Debian package as an administrator meets it: built from a finished build tree,
# checked by lintian, installed with apt-get (which proves its declared dependencies),
# used through /usr/bin against a devserver with the demo account, removed again. Changes
# the machine, so it runs as root only, and puts it back as it was however it ends: the
# package removed, the settings file it wrote deleted.
#
# Usage: tests/install/package_test.sh BUILD_DIR   (a complete build with tests, e.g. build/release)
set -euo pipefail

build=$(realpath "${1:?Aufruf: tests/install/package_test.sh BUILD_DIR}")
prefix=/opt/kontrollziele
settings=$prefix/user_export.ini

fail() {
  echo "package_test: FEHLER: $*" >&2
  exit 1
}

[[ $(id -u) -eq 0 ]] || fail "braucht root (installiert und entfernt ein Paket)"
if dpkg-query -W -f='${Status}' kontrollziele 2>/dev/null | grep -q 'ok installed'; then
  fail "kontrollziele ist schon installiert; der Test lässt diese Installation in Ruhe"
fi
[[ ! -e $settings ]] || fail "$settings gibt es schon; der Test überschreibt sie nicht"

work=$(mktemp -d)
server_pid=
restore() {
  set +e
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  if dpkg-query -W -f='${Status}' kontrollziele 2>/dev/null | grep -q 'installed'; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q kontrollziele >/dev/null 2>&1 || true
  fi
  rm -f "$settings"
  rmdir "$prefix" 2>/dev/null || true
  rm -rf "$work"
}
trap restore EXIT

echo "package_test: Paket bauen"
architecture=$(dpkg --print-architecture)
rm -f "$build"/kontrollziele_*_"$architecture".deb
# What the package holds and what the test runs; cpack itself, unlike the "package"
# target, builds nothing more.
{ cmake --build "$build" --target user_export user_export_batch devserver demo_data sign_in_probe &&
  (cd "$build" && cpack -G DEB); } >"$work/package.log" 2>&1 || { cat "$work/package.log" >&2; fail "Paket nicht gebaut"; }
debs=("$build"/kontrollziele_*_"$architecture".deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "kein kontrollziele_<Version>_$architecture.deb in $build"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[[ $(basename "$deb") == "kontrollziele_${version}_$architecture.deb" ]] || fail "Dateiname passt nicht zur Version $version"

if command -v lintian >/dev/null 2>&1; then
  echo "package_test: lintian"
  lintian --fail-on error "$deb" || fail "lintian meldet Fehler"
fi

echo "package_test: installieren"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "apt-get install"; }
dpkg -L kontrollziele >"$work/files"

out=$(/usr/bin/user_export_batch --version)
[[ $out == "user_export_batch $version" ]] || fail "user_export_batch --version: $out"
out=$(/usr/bin/user_export --version)
[[ $out == "user_export $version" ]] || fail "user_export --version: $out"
for link in /usr/bin/user_export /usr/bin/user_export_batch; do
  [[ $(readlink "$link") == "$prefix/$(basename "$link")" ]] || fail "$link zeigt nicht nach $prefix"
done
entry=/usr/share/applications/user_export.desktop
grep -qxF "Exec=\"$prefix/user_export\"" "$entry" || fail "$entry: Exec nennt nicht $prefix/user_export"
[[ -f /usr/share/icons/hicolor/scalable/apps/user_export.svg ]] || fail "kein Symbol im Icon-Thema"

echo "package_test: Demo-Konto über das installierte Programm"
"$build/tools/demo_data/demo_data" --data "$work/demo-data" --small >/dev/null
"$build/tools/devserver/devserver" --data "$work/demo-data" >"$work/devserver.log" 2>&1 &
server_pid=$!
port=
for _ in $(seq 100); do
  if read -r word value <"$work/devserver.log" && [[ $word == PORT ]]; then
    port=$value
    break
  fi
  sleep 0.1
done
[[ -n $port ]] || { cat "$work/devserver.log" >&2; fail "devserver nicht gestartet"; }
# The administrator's settings file, beside the installed programs.
"$build/tools/demo_data/demo_data" --ini "$settings" --port "$port"
read -r user password < <("$build/tools/demo_data/demo_data" --account)

# From another folder and through the link: the settings are found beside the program.
mkdir "$work/anderswo"
status=0
(cd "$work/anderswo" && env -u USER_EXPORT_SETTINGS USER_EXPORT_PASSWORD="$password" \
  setsid /usr/bin/user_export_batch --user "$user" --format csv --unit mm --out "$work/export" \
  </dev/null 2>"$work/batch.err") || status=$?
# The demo holds one project stored in feet: it fails, the other five are written.
[[ $status -eq 1 ]] || { cat "$work/batch.err" >&2; fail "user_export_batch: Rückgabewert $status statt 1"; }
grep -qF 'Fertig: 5 Projekt(e) geschrieben, 0 Foto(s) geschrieben, 1 Fehler.' "$work/batch.err" ||
  { cat "$work/batch.err" >&2; fail "user_export_batch: keine fünf Projekte"; }
[[ $(find "$work/export" -name '*.csv' | wc -l) -eq 5 ]] || fail "nicht fünf CSV-Dateien in $work/export"

# The window, offscreen, with the install test's probe: it waits for the sign-in card,
# signs in on it and reports what the window shows.
probe="$build/tests/install/libsign_in_probe.so"
[[ -f $probe ]] || fail "$probe fehlt (gebaut mit den Tests)"
(cd "$work/anderswo" && env -u USER_EXPORT_SETTINGS QT_QPA_PLATFORM=offscreen LD_PRELOAD="$probe" \
  timeout 120 /usr/bin/user_export >"$work/window.out" 2>"$work/window.err") ||
  { cat "$work/window.out" "$work/window.err" >&2; fail "user_export mit der Sonde"; }
grep -qx 'projects: 6' "$work/window.out" || { cat "$work/window.out" >&2; fail "Anmeldekarte oder Projektliste fehlt"; }
[[ -z $(ls -A "$work/anderswo") ]] || fail "das Programm schrieb in den Arbeitsordner"
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=

echo "package_test: entfernen"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q kontrollziele >"$work/remove.log" 2>&1 ||
  { cat "$work/remove.log" >&2; fail "apt-get remove"; }
if dpkg-query -W -f='${Status}' kontrollziele 2>/dev/null | grep -q 'ok installed'; then
  fail "kontrollziele noch installiert"
fi
# Of everything the package held only the folders that others share remain, and the
# prefix only for the administrator's settings file.
while IFS= read -r path; do
  [[ -e $path || -L $path ]] || continue
  if [[ -d $path && ! -L $path ]]; then
    [[ $path != "$prefix"/* ]] || fail "nach dem Entfernen noch da: $path"
    [[ $path == "$prefix" ]] || dpkg -S "$path" >/dev/null 2>&1 || [[ -n $(ls -A "$path") ]] ||
      fail "leerer Ordner des Pakets noch da: $path"
    continue
  fi
  fail "nach dem Entfernen noch da: $path"
done <"$work/files"
left=$(find "$prefix" -mindepth 1)
[[ $left == "$settings" ]] || fail "in $prefix bleibt mehr als die Einstellungsdatei: $left"

echo "package_test: OK ($(basename "$deb"))"
