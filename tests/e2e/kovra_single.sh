#!/usr/bin/env bash
# End to end: two starts of the real kovra binary. The first shows its window
# (offscreen) and a search that never completes, so its progress display stays
# up; the second start must end at once, without a window and without touching
# the library, and the first must keep running. (That the first copy then comes
# forward with its modal dialog in front is checked in the widget tests.)
# Usage: kovra_single.sh KOVRA TESTLIB_DIR
set -u
KOVRA=$1 TESTLIB=$2
WORK=$(mktemp -d)
FIRST=""
cleanup() {
  [ -n "$FIRST" ] && kill "$FIRST" 2>/dev/null && wait "$FIRST" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'search mode=never\n' > "$WORK/script"
export LD_LIBRARY_PATH="$TESTLIB" KOVRA_SCRIPT="$WORK/script" KOVRA_CALL_LOG="$WORK/calls"
export QT_QPA_PLATFORM=offscreen KOVRA_INSTANCE_NAME="KovraE2E-$$-$RANDOM"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$WORK/runtime"

"$KOVRA" > "$WORK/first.log" 2>&1 &
FIRST=$!
for _ in $(seq 100); do
  grep -q '^IPT_Search' "$WORK/calls" 2>/dev/null && break
  sleep 0.1
done
grep -q '^IPT_Search' "$WORK/calls" 2>/dev/null || fail "the first copy did not start its search"

start=$(date +%s%N)
timeout 10 "$KOVRA" > "$WORK/second.log" 2>&1
status=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ $status -eq 0 ] || fail "the second start ended with $status: $(cat "$WORK/second.log")"
[ "$(grep -c '^IPT_Search' "$WORK/calls")" -eq 1 ] || fail "the second start searched too"
kill -0 "$FIRST" 2>/dev/null || fail "the first copy is gone"
echo "kovra single instance: the second start ended after $elapsed_ms ms; the first runs on"
