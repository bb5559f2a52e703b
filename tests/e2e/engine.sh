#!/usr/bin/env bash
# End to end on the engine alone: its receive thread's first probes leave the
# "pc" namespace, one device of each family answers from "devices", and both
# become table entries with their list rows.
# Usage: engine.sh DEVSIM ENGINE_PROBE
set -u
DEVSIM=$1 PROBE=$2
source "$(dirname "$0")/../../tools/netns/netns.sh"
netns_setup || exit $?
devsim_start "$DEVSIM" --family1 1 --family2 1 --seed 5 || exit 1
in_pc "$PROBE" 2 5
result=$?
devsim_stop
exit $result
