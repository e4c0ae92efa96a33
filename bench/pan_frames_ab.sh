#!/bin/sh
# Two builds' panning frame rates in alternating rounds, so that both meet the same load:
#   bench/pan_frames_ab.sh BUILD_A BUILD_B [rounds] [pan_frames options]
# Each round prints the load average it began under and each build's line; the end gives each
# build's frames per second as median and spread (lowest to highest) over the rounds.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
A=$1
B=$2
ROUNDS=${3:-3}
[ -n "$A" ] && [ -n "$B" ] || {
  echo "usage: $0 BUILD_A BUILD_B [rounds] [pan_frames options]" >&2
  exit 2
}
shift 2
[ $# -gt 0 ] && shift
RESULTS=$(mktemp)
trap 'rm -f "$RESULTS"' EXIT
i=1
while [ "$i" -le "$ROUNDS" ]; do
  for side in A B; do
    build=$A
    [ "$side" = B ] && build=$B
    load=$(cut -d' ' -f1 /proc/loadavg)
    line=$("$ROOT/bench/pan_frames.sh" "$build" "$@" 2>/dev/null | grep ' fps, ')
    echo "round $i $side (load $load): $line"
    echo "$side ${line%% fps*}" >>"$RESULTS"
  done
  i=$((i + 1))
done
for side in A B; do
  grep "^$side " "$RESULTS" | cut -d' ' -f2 | sort -n | awk -v side="$side" '
    { v[NR] = $1 }
    END { printf "%s: median %.1f fps, spread %.1f-%.1f over %d rounds\n", side,
          (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], v[NR], NR }'
done
