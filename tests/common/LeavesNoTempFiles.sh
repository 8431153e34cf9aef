#!/usr/bin/env bash
# Runs a test program with a temporary folder of its own and fails when the
# run leaves anything in it: its death-test children and child processes end
# without running destructors, so what they made goes only with the folder
# the program removes at its end.
set -u
parent=$(mktemp -d "${TMPDIR:-/tmp}/crv44-check-XXXXXX") || exit 1
output=$(TMPDIR=$parent "$@" 2>&1)
status=$?
echo "$output"
left=$(cd "$parent" && find . -mindepth 1 -maxdepth 2)
rm -rf "$parent"
# A filter that selects nothing would leave nothing too.
if ! grep -q '^\[  PASSED  \] [1-9]' <<<"$output"; then
  echo "no test ran"
  exit 1
fi
if [ -n "$left" ]; then
  echo "left in the temporary folder:"
  echo "$left"
  exit 1
fi
exit "$status"
