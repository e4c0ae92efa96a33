#!/usr/bin/env bash
# `./run format --check` against stand-ins for clang-format-14: a missing tool and a tool that
# fails without reporting a difference fail the check; a difference names its file; a clean
# run passes. Only the stand-in decides, so the tree's real formatting does not matter here.
set -uo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in bash git grep xargs sed sort mktemp head rm nproc dirname id cat; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
# Every package counts as installed, so the script never reaches for apt-get.
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$work/bin/dpkg-query"
chmod +x "$work/bin/dpkg-query"

failures=0
# check NAME STAND_IN EXPECTED_STATUS EXPECTED_TEXT...: STAND_IN is the body of clang-format-14,
# or "" for none on the PATH; the output holds every EXPECTED_TEXT.
check() {
  local name=$1 body=$2 want_status=$3 output status=0 text missing=""
  shift 3
  rm -f "$work/bin/clang-format-14"
  if [ -n "$body" ]; then
    printf '#!/bin/sh\n%s\n' "$body" >"$work/bin/clang-format-14"
    chmod +x "$work/bin/clang-format-14"
  fi
  output=$(PATH="$work/bin" "$root/run" format --check 2>&1) || status=$?
  for text in "$@"; do grep -qF -- "$text" <<<"$output" || missing="$text"; done
  if [ "$status" -ne "$want_status" ] || [ -n "$missing" ]; then
    echo "FAIL $name: exit $status (wanted $want_status), output:"
    echo "$output" | head -n 5
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

check "no tool on the PATH" "" 1 "clang-format-14 is not installed"
check "the tool fails without a difference" 'echo "cannot load its library" >&2; exit 1' 1 \
  "clang-format-14 failed"
check "the tool crashes" 'kill -SEGV $$' 1 "clang-format-14 failed"
# The stand-in takes its options as the real tool does and reports one file of those it is given,
# as the real one reports each file that differs.
differs=tools/CommandLine.h
check "a difference names its file" \
  'for f; do [ "$f" = '"$differs"' ] || continue
   echo "$f:3:1: error: code should be clang-formatted [-Wclang-format-violations]" >&2; exit 1
   done' \
  1 "these files differ" "$differs"
check "every file formatted" 'exit 0' 0 "format: all files formatted"

[ "$failures" -eq 0 ] || exit 1
