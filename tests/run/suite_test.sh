#!/usr/bin/env bash
# `./run test` against a stand-in for cmake that leaves a tree of the given tests: a tree where no
# test was registered fails the run, as one whose test fails does; a tree whose test passes
# passes. The real ctest runs the tree, in a copy of the script so that the real build is never
# touched.
set -uo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/tree"
cp "$root/run" "$work/tree/run"
for tool in bash sh git grep sed sort mktemp head tail rm nproc dirname id cat tee paste printf \
  mkdir ctest unshare ip; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
# Every package counts as installed, so the script never reaches for apt-get.
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$work/bin/dpkg-query"
chmod +x "$work/bin/dpkg-query"

failures=0
# check NAME TESTS passes|fails: TESTS are the lines the stand-in's configure step leaves in
# the build tree's CTestTestfile.cmake.
check() {
  local name=$1 tests=$2 want=$3 output status=0 got=passes
  cat >"$work/bin/cmake" <<EOF
#!/bin/sh
[ "\$1" = -S ] || exit 0
mkdir -p build
printf '%s\n' '$tests' >build/CTestTestfile.cmake
EOF
  chmod +x "$work/bin/cmake"
  rm -rf "$work/tree/build"
  output=$(cd "$work/tree" && PATH="$work/bin" ./run test 2>&1) || status=$?
  [ "$status" -eq 0 ] || got=fails
  if [ "$got" != "$want" ]; then
    echo "FAIL $name: the run $got (exit $status), output:"
    echo "$output" | tail -n 5
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

check "no test registered" "" fails
check "a test that fails" "add_test(fails $(type -P false))" fails
check "a test that passes" "add_test(passes $(type -P true))" passes

[ "$failures" -eq 0 ] || exit 1
