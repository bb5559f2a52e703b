#!/usr/bin/env bash
# End to end: a PC on two device networks at once (two veth pairs) and no
# default route, as an installer's laptop cabled straight into two camera
# switches. `brevik scan` finds the devices on both sides and tells on which
# interface each answered; `brevik set` changes a device on each side; a new
# address that another device already answers with is refused, then sent
# with --yes, after which both devices are marked in conflict.
# Usage: two_links.sh DEVSIM BREVIK JSON_TOOL
set -u
DEVSIM=$1 BREVIK=$2 JSON_TOOL=$3
source "$(dirname "$0")/../../tools/netns/netns.sh"
NETNS_PC_DEFAULT_ROUTE=no netns_setup || exit $?
netns_add_second_link || exit 1
work=$NETNS_WORKDIR

if ip -n "$NETNS_PC" route show default | grep -q .; then
  echo "the pc namespace has a default route; this test needs none"; exit 1
fi

ARGS_A=(--family1 3 --family2 3 --seed 41 --jitter-ms 50 --reboot-ms 400)
ARGS_B=(--family1 3 --family2 3 --seed 42 --jitter-ms 50 --reboot-ms 400 --subnet 10.78.0.0/16)
tool() { "$JSON_TOOL" "$@"; }
"$DEVSIM" "${ARGS_A[@]}" --list --json > "$work/a.json" || exit 1
"$DEVSIM" "${ARGS_B[@]}" --list --json > "$work/b.json" || exit 1
# What brevik lists: both sides, each device with its side's interface, no conflicts.
tool tag "$work/a.json" interface veth-pc > "$work/a1.json"
tool tag "$work/b.json" interface veth-pc2 > "$work/b1.json"
tool merge "$work/a1.json" "$work/b1.json" > "$work/both.json"
tool tag "$work/both.json" conflict '[]' > "$work/expected.json"

devsim_start "$DEVSIM" "${ARGS_A[@]}" || exit 1
devsim2_start "$DEVSIM" "${ARGS_B[@]}" || exit 1
status=0
fail() { echo "FAILED: $*"; status=1; }

echo "--- scan: devices on both interfaces"
in_pc "$BREVIK" scan --json --wait 1 > "$work/found.json" || fail "brevik scan exited $?"
tool same "$work/expected.json" "$work/found.json" || fail "scan"

echo "--- --interface limits the scan to one side"
in_pc "$BREVIK" scan --json --wait 1 --interface veth-pc2 > "$work/only-b.json" || fail "scan --interface"
tool tag "$work/b1.json" conflict '[]' > "$work/expected-b.json"
tool same "$work/expected-b.json" "$work/only-b.json" || fail "scan --interface veth-pc2"

echo "--- a set on each side"
first_a=$(tool pick "$work/a.json" 1)
second_b=$(tool pick "$work/b.json" 2)
in_pc "$BREVIK" set "$first_a" --name Side-A --http-port 8082 --wait 4 || fail "set on side A"
in_pc "$BREVIK" set "$second_b" --ip 10.78.200.7 --name Side-B --wait 4 || fail "set on side B"
tool set "$work/expected.json" "$first_a" name Side-A http_port 8082 > "$work/step.json"
tool set "$work/step.json" "$second_b" ip 10.78.200.7 name Side-B > "$work/expected2.json"
in_pc "$BREVIK" scan --json --wait 1 > "$work/after-set.json" || fail "scan after the sets"
tool same "$work/expected2.json" "$work/after-set.json" || fail "after the sets"

echo "--- another device's address: refused, then sent with --yes"
second_a=$(tool pick "$work/a.json" 2)
taken=$(tool get "$work/a.json" "$second_a" ip)
in_pc "$BREVIK" set "$first_a" --ip "$taken" --wait 0 > "$work/refused.out" 2>&1
code=$?
cat "$work/refused.out"
[ $code -eq 1 ] || fail "a conflicting --ip without --yes exited $code, expected 1"
grep -q "$taken is the address of $second_a" "$work/refused.out" || fail "the refusal names $second_a"
in_pc "$BREVIK" scan --json --wait 1 > "$work/unchanged.json" || fail "scan after the refusal"
tool same "$work/expected2.json" "$work/unchanged.json" || fail "the refusal changed something"

in_pc "$BREVIK" set "$first_a" --ip "$taken" --yes --wait 4 || fail "set --ip with --yes"
tool set "$work/expected2.json" "$first_a" ip "$taken" conflict "[\"$second_a\"]" > "$work/step3.json"
tool set "$work/step3.json" "$second_a" conflict "[\"$first_a\"]" > "$work/expected3.json"
in_pc "$BREVIK" scan --json --wait 1 > "$work/conflict.json" || fail "scan after --yes"
tool same "$work/expected3.json" "$work/conflict.json" || fail "after --yes"

devsim_stop
[ $status -eq 0 ] || { cat "$DEVSIM_LOG"; cat "$DEVSIM2_LOG"; }
exit $status
