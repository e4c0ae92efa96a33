#!/bin/sh
# A window left on the map screen with the car standing: zuvo's CPU time over a span of it, in
# all, on its main thread and on each other thread that took any, read from /proc. Under a
# private Xvfb when no desktop is given; the home is a fresh one past the first launch's slides.
#   bench/standing_window.sh [zuvo binary] [seconds, 60 by default]
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
ZUVO=${1:-$ROOT/build/tools/zuvo/zuvo}
SECONDS_MEASURED=${2:-60}
if [ -z "$DISPLAY" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$ZUVO" "$SECONDS_MEASURED"
fi
HOME_DIR=$(mktemp -d)
ZUVO_PID=
cleanup() {
  [ -n "$ZUVO_PID" ] && kill "$ZUVO_PID" 2>/dev/null && wait "$ZUVO_PID" 2>/dev/null
  rm -rf "$HOME_DIR"
}
trap cleanup EXIT
export ZUVO_HOME="$HOME_DIR/home"
mkdir -p "$ZUVO_HOME"
# The first launch's slides swiped away headless, so the window opens on the home page.
printf 'wait 1\ndrag 300 240 20 240\nwait 1\ndrag 300 240 20 240\nwait 1\ndrag 300 240 20 240\nwait 3\n' \
  > "$HOME_DIR/prime.txt"
"$ZUVO" --headless --script "$HOME_DIR/prime.txt" --out "$HOME_DIR/prime" > /dev/null 2>&1

"$ZUVO" > "$HOME_DIR/zuvo.log" 2>&1 &
ZUVO_PID=$!
WINDOW=$(xdotool search --sync --pid "$ZUVO_PID" --name '^Zuvo$' | head -n 1)
sleep 20
# The upgrade check's offer, which a window's first launch makes: "取消".
xdotool mousemove --window "$WINDOW" 196 588 click 1
sleep 3
# The home page's turned-up corner pulled all the way (points x 2): the map screen.
xdotool mousemove --window "$WINDOW" 600 880 mousedown 1 \
  sleep 0.05 mousemove --window "$WINDOW" 480 680 sleep 0.05 mousemove --window "$WINDOW" 300 400 \
  sleep 0.05 mousemove --window "$WINDOW" 80 120 mouseup 1
# The screen comes in and the map settles; the buttons' columns slide away.
sleep 15

# utime + stime, in clock ticks, of the process and of its main thread.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$1"; }
# Each thread's id, name and ticks.
threads() {
  for t in /proc/$ZUVO_PID/task/*; do
    printf '%s %s %s\n' "${t##*/}" "$(tr ' ' _ < "$t/comm")" "$(ticks "$t/stat")"
  done 2>/dev/null
}
HZ=$(getconf CLK_TCK)
# How often the main thread went to sleep and was woken, from its voluntary switches.
wakes() { awk '/^voluntary_ctxt_switches/ { print $2 }' /proc/$ZUVO_PID/task/$ZUVO_PID/status; }
ALL0=$(ticks /proc/$ZUVO_PID/stat)
MAIN0=$(ticks /proc/$ZUVO_PID/task/$ZUVO_PID/stat)
WAKES0=$(wakes)
threads > "$HOME_DIR/threads0"
sleep "$SECONDS_MEASURED"
ALL1=$(ticks /proc/$ZUVO_PID/stat)
MAIN1=$(ticks /proc/$ZUVO_PID/task/$ZUVO_PID/stat)
WAKES1=$(wakes)
threads > "$HOME_DIR/threads1"
awk -v a="$((ALL1 - ALL0))" -v m="$((MAIN1 - MAIN0))" -v hz="$HZ" -v s="$SECONDS_MEASURED" \
  -v w="$((WAKES1 - WAKES0))" \
  'BEGIN { printf "standing on the map screen for %d s: %.2f s of CPU (%.2f s a minute), %.0f%% of it on the main thread, which woke %.1f times a second\n", s, a / hz, a / hz * 60 / s, a ? 100 * m / a : 0, w / s }'
# The threads that took any of it, by name, in seconds a minute (threads that ended in the
# span are in the process's figure only).
awk -v hz="$HZ" -v s="$SECONDS_MEASURED" -v main="$ZUVO_PID" '
  NR == FNR { before[$1] = $3; next }
  { d = $3 - before[$1]; if (d > 0) by[$1 == main ? "main" : $2] += d }
  END { for (n in by) printf "  %-16s %.2f s a minute\n", n, by[n] / hz * 60 / s }' \
  "$HOME_DIR/threads0" "$HOME_DIR/threads1" | sort -k2 -rn
