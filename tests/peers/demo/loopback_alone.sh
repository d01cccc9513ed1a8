#!/bin/sh
# Runs a test program with a gtest filter in a network namespace of its own in which only
# loopback is up: a machine without a network. Exits 77 (skipped) where no namespace may be made.
if ! unshare --net true 2>/dev/null; then
  echo "no network namespace can be made here (it takes root): skipped"
  exit 77
fi
exec unshare --net sh -c 'ip link set lo up && exec "$0" --gtest_filter="$1"' "$@"
