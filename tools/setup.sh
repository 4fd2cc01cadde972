#!/usr/bin/env bash
# Installs on Debian 12 what is missing, and nothing twice. Without options: what building
# the two programs and their package needs, nothing more.
# Usage: tools/setup.sh [--tests] [--demo] [--screenshots]
#   --tests         adds the tests, fuzzing, benchmarks, formatting, the package check,
#                   a PDF reader (the plan files' tests) and the sign-in emulator
#                   (Node.js and npm)
#   --demo          adds the demo's devserver and what the window needs on a display
#                   (X11 or Wayland)
#   --screenshots   adds a virtual display and the tools that take the README's pictures
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git ca-certificates
  qt6-base-dev qt6-translations-l10n libgl-dev libglx-dev
  libcurl4-openssl-dev libvips-dev nlohmann-json3-dev
)
# The devserver, the demo data and the other developer tools.
tool_packages=(libcpp-httplib-dev fonts-dejavu-core fonts-noto-color-emoji)
tests=false
for arg in "$@"; do
  case "$arg" in
    --tests)
      tests=true
      packages+=("${tool_packages[@]}"
        googletest libgtest-dev libgmock-dev libbenchmark-dev
        clang-14 libclang-rt-14-dev clang-format-14
        lintian locales poppler-utils python3) ;;
    --demo) packages+=("${tool_packages[@]}" qt6-qpa-plugins qt6-wayland xauth) ;;
    --screenshots) packages+=("${tool_packages[@]}" qt6-qpa-plugins xvfb xauth xdotool imagemagick) ;;
    *) echo "Aufruf: tools/setup.sh [--tests] [--demo] [--screenshots]" >&2; exit 2 ;;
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
if $tests && ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if (( ${#missing[@]} )); then
  echo "Installiere fehlende Pakete: ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The export tests run once more under the German locale the window will meet.
if $tests && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "Erzeuge Locale de_DE.UTF-8"
  as_root sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi
