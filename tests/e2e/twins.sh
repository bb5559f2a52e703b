#!/usr/bin/env bash
# End to end: a PC on two device networks (no default route) with "twins", one
# first-family device on each link that share one MAC address (cloned MACs, or
# two sites with the same default MAC). devsim with one seed on both links
# plays them: the same MAC, name and values, each at an address of its own
# link's subnet. `brevik scan` lists both, each with its own values and
# interface, and notes the shared MAC; `brevik set` without --interface is
# refused and neither twin hears a command (devsim --verbose logs every
# command it takes); with --interface only the twin on that link changes; and
# an --ip that is the PC's own address is refused without --yes.
# Usage: twins.sh DEVSIM BREVIK JSON_TOOL
set -u
DEVSIM=$1 BREVIK=$2 JSON_TOOL=$3
source "$(dirname "$0")/../../tools/netns/netns.sh"
NETNS_PC_DEFAULT_ROUTE=no netns_setup || exit $?
netns_add_second_link || exit 1
work=$NETNS_WORKDIR
status=0
fail() { echo "FAILED: $*"; status=1; }
tool() { "$JSON_TOOL" "$@"; }

ARGS=(--family1 1 --family2 0 --seed 61 --jitter-ms 50 --reboot-ms 400 --verbose)
ARGS_A=("${ARGS[@]}")
ARGS_B=("${ARGS[@]}" --subnet 10.78.0.0/16)
"$DEVSIM" "${ARGS_A[@]}" --list --json > "$work/a.json" || exit 1
"$DEVSIM" "${ARGS_B[@]}" --list --json > "$work/b.json" || exit 1
mac=$(tool pick "$work/a.json" 1)
ip_a=$(tool get "$work/a.json" "$mac" ip)
ip_b=$(tool get "$work/b.json" "$mac" ip)
if [ -z "$ip_b" ] || [ "$ip_a" = "$ip_b" ]; then
  echo "devsim did not make twins: $mac at '$ip_a' and '$ip_b'"; exit 1
fi
echo "twins: $mac at $ip_a (veth-pc) and $ip_b (veth-pc2)"
tool tag "$work/a.json" interface veth-pc > "$work/a1.json"
tool tag "$work/a1.json" conflict '[]' > "$work/expected-a.json"
tool tag "$work/b.json" interface veth-pc2 > "$work/b1.json"
tool tag "$work/b1.json" conflict '[]' > "$work/expected-b.json"

devsim_start "$DEVSIM" "${ARGS_A[@]}" || exit 1
devsim2_start "$DEVSIM" "${ARGS_B[@]}" || exit 1

# scan --json FILE: the devices on each link, compared with what each devsim plays.
scan_matches() {
  local what=$1 expected_a=$2 expected_b=$3
  in_pc "$BREVIK" scan --json --wait 1 > "$work/found.json" 2> "$work/found.err" ||
    fail "$what: brevik scan exited $?"
  tool drop "$work/found.json" interface veth-pc2 > "$work/found-a.json"
  tool drop "$work/found.json" interface veth-pc > "$work/found-b.json"
  tool same "$expected_a" "$work/found-a.json" || fail "$what: the twin on veth-pc"
  tool same "$expected_b" "$work/found-b.json" || fail "$what: the twin on veth-pc2"
}
commands_taken() { grep -c "modify command" "$1"; }

echo "--- scan: one entry per twin, each with its own values and interface, and a note"
scan_matches "scan" "$work/expected-a.json" "$work/expected-b.json"
cat "$work/found.err"
grep -q "Note: $mac answered on veth-pc" "$work/found.err" || fail "no note of the shared MAC"
grep -q -e "--interface veth-pc or --interface veth-pc2" -e "--interface veth-pc2 or --interface veth-pc" \
  "$work/found.err" || fail "the note does not say how to pick one"
in_pc "$BREVIK" scan --wait 1 > "$work/table.out" 2>/dev/null || fail "scan (table) exited $?"
cat "$work/table.out"
grep -q "Interface" "$work/table.out" || fail "no interface column with devices on two links"
grep -F "$ip_a " "$work/table.out" | grep -q " veth-pc " || fail "the table puts $ip_a elsewhere"
grep -F "$ip_b " "$work/table.out" | grep -q " veth-pc2 " || fail "the table puts $ip_b elsewhere"

echo "--- set without --interface: refused, and neither twin hears a command"
in_pc "$BREVIK" set "$mac" --name Changed --wait 2 > "$work/refused.out" 2>&1
code=$?
cat "$work/refused.out"
[ $code -eq 1 ] || fail "set of a shared MAC without --interface exited $code, expected 1"
grep -q "Two devices answer with MAC $mac" "$work/refused.out" || fail "the refusal does not say why"
grep -qF "$ip_a" "$work/refused.out" && grep -qF "$ip_b" "$work/refused.out" ||
  fail "the refusal does not name both twins"
sleep 0.5  # anything sent would have arrived by now
[ "$(commands_taken "$DEVSIM_LOG")" -eq 0 ] || fail "the twin on veth-pc took a command"
[ "$(commands_taken "$DEVSIM2_LOG")" -eq 0 ] || fail "the twin on veth-pc2 took a command"

echo "--- set --interface veth-pc: only the twin on veth-pc changes"
in_pc "$BREVIK" set "$mac" --interface veth-pc --name Changed --wait 5 > "$work/set.out" 2>&1 ||
  fail "set --interface veth-pc exited $?"
cat "$work/set.out"
grep -q "name: $(tool get "$work/a.json" "$mac" name) -> Changed" "$work/set.out" ||
  fail "the summary is not the twin on veth-pc's"
[ "$(commands_taken "$DEVSIM_LOG")" -eq 1 ] || fail "the twin on veth-pc took $(commands_taken "$DEVSIM_LOG") commands, expected 1"
[ "$(commands_taken "$DEVSIM2_LOG")" -eq 0 ] || fail "the twin on veth-pc2 took a command"
tool set "$work/expected-a.json" "$mac" name Changed > "$work/expected-a2.json"
scan_matches "after the set" "$work/expected-a2.json" "$work/expected-b.json"

echo "--- set --ip onto the PC's own address: refused without --yes"
in_pc "$BREVIK" set "$mac" --interface veth-pc2 --ip "$NETNS_PC2_ADDRESS" --wait 0 > "$work/own.out" 2>&1
code=$?
cat "$work/own.out"
[ $code -eq 1 ] || fail "set --ip onto the PC's address exited $code, expected 1"
grep -q "$NETNS_PC2_ADDRESS is this PC's own address (on veth-pc2)" "$work/own.out" ||
  fail "the refusal does not name the PC's address"
sleep 0.5
[ "$(commands_taken "$DEVSIM2_LOG")" -eq 0 ] || fail "the twin on veth-pc2 took a command"

echo "--- --interface names no scan can use"
in_pc "$BREVIK" scan --interface lo --wait 0 > /dev/null 2> "$work/lo.err"
code=$?
[ $code -eq 2 ] || fail "--interface lo exited $code, expected 2"
grep -q "brevik: --interface lo: loopback" "$work/lo.err" || fail "--interface lo: $(cat "$work/lo.err")"
in_pc "$BREVIK" scan --interface '' --wait 0 > /dev/null 2> "$work/empty.err"
code=$?
[ $code -eq 2 ] || fail "--interface '' exited $code, expected 2"
grep -q "brevik: --interface '': no such network interface" "$work/empty.err" ||
  fail "--interface '': $(cat "$work/empty.err")"

[ $status -eq 0 ] || { cat "$DEVSIM_LOG"; cat "$DEVSIM2_LOG"; }
exit $status
