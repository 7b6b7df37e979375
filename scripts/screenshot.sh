#!/bin/sh
# Takes docs/screenshot.png: the game's window, frame included, showing its first
# board, on a private X server (Xvfb + openbox). Builds nothing: `make screenshot`
# builds first.
#   scripts/screenshot.sh [BUILD_DIR [OUTPUT.png]]    (BUILD_DIR defaults to $BUILD or build)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${BUILD:-build}}
case $build in /*) ;; *) build=$root/$build ;; esac
out=${2:-$root/docs/screenshot.png}
exe=$build/slide-puzzle
[ -x "$exe" ] || { echo "screenshot: no $exe; build first (make build)" >&2; exit 1; }
for tool in Xvfb openbox xdotool wmctrl import; do
    command -v $tool >/dev/null || { echo "screenshot: $tool missing (scripts/deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb= wm= app=
cleanup() {
    # Only what this script started, newest first.
    for pid in $app $wm $xvfb; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Polls a command (given as arguments) for up to 30 seconds.
wait_for() {
    what=$1; shift
    tries=0
    until "$@" >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ $tries -lt 300 ] || { echo "screenshot: timed out waiting for $what" >&2; exit 1; }
        sleep 0.1
    done
}

# A free display, chosen by the server itself; -noreset keeps it taking clients
# between our short-lived probes.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
wait_for "the X server" grep -q . "$work/display"
DISPLAY=:$(cat "$work/display")
XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export DISPLAY XDG_RUNTIME_DIR
unset QT_QPA_PLATFORM

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
wait_for "the window manager" wmctrl -m
xdotool mousemove 0 0 # keep the pointer off the window: no hover highlight

# A copy in a fresh folder: no settings file, so the first board is the default one.
mkdir "$work/app"
cp "$exe" "$work/app/"
(cd "$work/app" && SDL_AUDIODRIVER=dummy exec ./slide-puzzle) >"$work/app.log" 2>&1 &
app=$!

find_window() {
    win=$(xdotool search --onlyvisible --pid $app --name '^Slide Puzzle$' 2>/dev/null | head -n 1)
    [ -n "$win" ]
}
wait_for "the window" find_window

# The board is dealt when the empty cell of the first 3 x 3 board (bottom row,
# middle) shows the grey board and the cell above it a tile.
pixel() { import -silent -window "$win" -crop "1x1+$1+$2" -depth 8 txt:- | tail -n 1 | grep -o '#[0-9A-Fa-f]\{6\}'; }
dealt() { [ "$(pixel 89 204)" = "#808080" ] && [ "$(pixel 89 124)" != "#808080" ]; }
wait_for "the dealt board" dealt

mkdir -p "$(dirname "$out")"
import -silent -frame -window "$win" "$out"
echo "screenshot: $out"
