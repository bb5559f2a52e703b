#!/usr/bin/env bash
# End to end: devices of both families and faulty ones, plus a little garbage,
# answer brevik's probes; the table holds exactly the well-behaved devices
# that `devsim --list --json` names, also while first-family devices send
# short updates.
# Usage: scan.sh DEVSIM BREVIK JSON_TOOL
set -u
DEVSIM=$1 BREVIK=$2 JSON_TOOL=$3
source "$(dirname "$0")/../../tools/netns/netns.sh"
netns_setup || exit $?

ARGS=(--family1 6 --family2 6 --seed 11 --jitter-ms 150
      --bad-magic 1 --truncated 1 --oversize 1 --bad-kind 1 --garbage-rate 200
      --short-update-ms 300)
"$DEVSIM" "${ARGS[@]}" --list --json > "$NETNS_WORKDIR/expected.json" || exit 1
devsim_start "$DEVSIM" "${ARGS[@]}" || exit 1

in_pc "$BREVIK" scan --json --wait 1 > "$NETNS_WORKDIR/found.json" || { echo "brevik scan failed"; exit 1; }
"$JSON_TOOL" same "$NETNS_WORKDIR/expected.json" "$NETNS_WORKDIR/found.json"
result=$?
devsim_stop
exit $result
