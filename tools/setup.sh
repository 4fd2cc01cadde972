#!/usr/bin/env bash
# Installs what building, testing, formatting and the demo need on Debian 12, and nothing twice.
# Usage: tools/setup.sh [--demo] [--screenshots]
#   --demo          adds what the window needs on a display (X11 or Wayland)
#   --screenshots   adds a virtual display and the tools that take the README's pictures
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git ca-certificates
  qt6-base-dev qt6-translations-l10n libgl-dev libglx-dev
  libcurl4-openssl-dev libvips-dev nlohmann-json3-dev libcpp-httplib-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format-14
  locales
  fonts-dejavu-core fonts-noto-color-emoji
)
for arg in "$@"; do
  case "$arg" in
    --demo) packages+=(qt6-qpa-plugins qt6-wayland xauth) ;;
    --screenshots) packages+=(qt6-qpa-plugins xvfb xauth xdotool imagemagick) ;;
    *) echo "Aufruf: tools/setup.sh [--demo] [--screenshots]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# Node.js may come from elsewhere (with its own npm); take Debian's only when none is there.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if (( ${#missing[@]} )); then
  echo "Installiere fehlende Pakete: ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The export tests run once more under the German locale the window will meet.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "Erzeuge Locale de_DE.UTF-8"
  as_root sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi
