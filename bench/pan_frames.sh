#!/bin/sh
# The map's panning frame rate in a desktop window: pan_frames under a private Xvfb when no
# desktop is given, software GL as on a machine without a GPU.
#   bench/pan_frames.sh [build dir] [pan_frames options]
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
[ $# -gt 0 ] && shift
HOME_DIR=$(mktemp -d)
trap 'rm -rf "$HOME_DIR"' EXIT
export ZUVO_HOME="$HOME_DIR"
if [ -n "$DISPLAY" ]; then
  exec "$BUILD/bench/pan_frames" "$@"
fi
xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD/bench/pan_frames" "$@"
