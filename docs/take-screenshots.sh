#!/usr/bin/env bash
# Takes the README's screenshots from the demo on a virtual display of the window's size:
# the sign-in card, the main screen signed in as demo with "Halle 3" selected (also at the
# smallest window size, 800 × 580), its site plan ("Lageplan", at both sizes), and the photo
# viewer. Writes docs/sign-in.png, docs/main-screen.png, docs/main-screen-800.png,
# docs/main-screen-plan.png, docs/main-screen-plan-800.png, docs/photo-viewer.png, the viewer at 100 %
# (docs/photo-viewer-zoomed.png) and the project list filtered by "al"
# (docs/main-screen-filtered.png).
# Clicks go to fixed places of the 1100 × 740 window; look at the pictures afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash tools/setup.sh --demo --screenshots

work=$(mktemp -d)
xvfb_pid=
demo_pid=
window_pid=
cleanup() {
  [[ -n "$window_pid" ]] && kill "$window_pid" 2>/dev/null || true
  [[ -n "$demo_pid" ]] && wait "$demo_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own, numbered by Xvfb itself; no window manager, so the window sits at 0,0.
Xvfb -displayfd 3 -screen 0 1100x740x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")

bash tools/run-demo.sh >"$work/demo.log" 2>&1 &
demo_pid=$!
window=$(timeout 900 xdotool search --sync --name 'Kontrollziele — Benutzer Export' | head -1) || {
  cat "$work/demo.log" >&2
  exit 1
}
window_pid=$(xdotool getwindowpid "$window")
sleep 2

shot() { import -window root "$work/shot.png" && convert "$work/shot.png" -strip "$root/docs/$1"; }

shot sign-in.png

# Into the entries of the centred card (without a window manager only a click gives the
# window the keyboard), then Return signs in.
xdotool mousemove 550 357 click 1
sleep 0.5
xdotool type --delay 40 demo
xdotool mousemove 550 391 click 1
sleep 0.5
xdotool type --delay 40 demo1234
xdotool key Return
sleep 10

# "Halle 3", the second entry of the project list below the filter field; then the
# pointer out of the way.
xdotool mousemove 60 130 click 1
sleep 8
xdotool mousemove 1090 730
sleep 1
shot main-screen.png

# The same at the smallest window size; the window sits at 0,0, so the crop is the window.
xdotool windowsize "$window" 800 580
sleep 2
import -window root "$work/shot.png" && convert "$work/shot.png" -crop 800x580+0+0 +repage -strip "$root/docs/main-screen-800.png"
xdotool windowsize "$window" 1100 740
sleep 2

# The site plan in place of the text (Ctrl+L), at both sizes, the pointer on point 117 for
# its details line; then the text again.
xdotool key ctrl+l
sleep 2
xdotool mousemove 658 230
sleep 1
shot main-screen-plan.png
xdotool mousemove 1090 730
xdotool windowsize "$window" 800 580
sleep 2
import -window root "$work/shot.png" && convert "$work/shot.png" -crop 800x580+0+0 +repage -strip "$root/docs/main-screen-plan-800.png"
xdotool windowsize "$window" 1100 740
sleep 2
xdotool key ctrl+l
sleep 1

# The first thumbnail of the photo strip opens the viewer.
xdotool mousemove 300 630 click 1
sleep 4
xdotool mousemove 1090 730
sleep 1
shot photo-viewer.png

# A double click on the photo shows it at 100 % about that point.
xdotool mousemove 520 300 click --repeat 2 --delay 80 1
sleep 4
xdotool mousemove 1090 730
sleep 1
shot photo-viewer-zoomed.png
xdotool key Escape
sleep 2

# The filter field above the project list.
xdotool mousemove 110 98 click 1
sleep 0.5
xdotool type --delay 80 al
sleep 2
xdotool mousemove 1090 730
sleep 1
shot main-screen-filtered.png

echo "docs/sign-in.png, docs/main-screen.png, docs/main-screen-800.png, docs/main-screen-plan.png," \
  "docs/main-screen-plan-800.png, docs/photo-viewer.png," \
  "docs/photo-viewer-zoomed.png, docs/main-screen-filtered.png"
