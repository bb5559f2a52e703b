#!/usr/bin/env bash
# End to end: both programs hand Qt's own options (-platform, -style,
# -reverse) to Qt and open their window, with no display in the environment.
# brevik runs in a network namespace of its own with no interface up, so its
# probes go nowhere; kovra runs over the scripted library, whose search never
# ends. Each must still be running after a while: a refused option exits at once.
# Usage: qt_options.sh BREVIK KOVRA TESTLIB_DIR
set -u
BREVIK=$1 KOVRA=$2 TESTLIB=$3
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root for a network namespace"; exit 77; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$WORK/runtime"
QT_OPTIONS=(-platform offscreen -style Fusion -reverse)

unshare --net env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  timeout 3 "$BREVIK" "${QT_OPTIONS[@]}" > "$WORK/brevik.log" 2>&1
status=$?
[ $status -eq 124 ] || fail "brevik ${QT_OPTIONS[*]} ended with $status: $(cat "$WORK/brevik.log")"

printf 'search mode=never\n' > "$WORK/script"
LD_LIBRARY_PATH="$TESTLIB" KOVRA_SCRIPT="$WORK/script" KOVRA_CALL_LOG="$WORK/calls" \
  KOVRA_INSTANCE_NAME="KovraQtOptions-$$-$RANDOM" \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  timeout 3 "$KOVRA" "${QT_OPTIONS[@]}" > "$WORK/kovra.log" 2>&1
status=$?
[ $status -eq 124 ] || fail "kovra ${QT_OPTIONS[*]} ended with $status: $(cat "$WORK/kovra.log")"
grep -q '^IPT_Search' "$WORK/calls" 2>/dev/null || fail "kovra's window did not search"
echo "Qt's options reach Qt: both windows opened without a display in the environment"
