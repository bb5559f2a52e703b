#!/usr/bin/env bash
# End to end: `brevik set` changes one device of each family; after its
# reboot the next scan shows the new values and nothing else changed. A name
# that a spreadsheet would run as a formula is neutralised in `scan --csv`.
# Usage: modify.sh DEVSIM BREVIK JSON_TOOL
set -u
DEVSIM=$1 BREVIK=$2 JSON_TOOL=$3
source "$(dirname "$0")/../../tools/netns/netns.sh"
netns_setup || exit $?

ARGS=(--family1 3 --family2 3 --seed 23 --jitter-ms 50 --reboot-ms 400 --bad-magic 1)
work=$NETNS_WORKDIR
"$DEVSIM" "${ARGS[@]}" --list --json > "$work/simulated.json" || exit 1
"$JSON_TOOL" tag "$work/simulated.json" interface veth-pc > "$work/tagged.json"
"$JSON_TOOL" tag "$work/tagged.json" conflict '[]' > "$work/before.json"
first=$("$JSON_TOOL" pick "$work/before.json" 1)
second=$("$JSON_TOOL" pick "$work/before.json" 2)

# The expected table: the list before, with exactly the changes asked for.
"$JSON_TOOL" set "$work/before.json" "$first" name Renamed-1 http_port 8081 'dns[0]' 10.77.0.9 \
  > "$work/step.json"
"$JSON_TOOL" set "$work/step.json" "$second" ip 10.77.200.2 name Renamed-2 ip_mode dhcp \
  > "$work/expected.json"

devsim_start "$DEVSIM" "${ARGS[@]}" --verbose || exit 1
status=0
in_pc "$BREVIK" set "$first" --name Renamed-1 --http-port 8081 --dns1 10.77.0.9 --yes --wait 4 \
  || { echo "brevik set (first family) failed"; status=1; }
in_pc "$BREVIK" set "$second" --ip 10.77.200.2 --name Renamed-2 --dhcp --yes --wait 4 \
  || { echo "brevik set (second family) failed"; status=1; }

in_pc "$BREVIK" scan --json --wait 1 > "$work/after.json" || { echo "brevik scan failed"; exit 1; }
"$JSON_TOOL" same "$work/expected.json" "$work/after.json" || status=1

# A device chooses its own name: one that a spreadsheet would run as a formula
# reaches the CSV as text.
in_pc "$BREVIK" set "$first" --name '=HYPERLINK("x.co")' --yes --wait 4 \
  || { echo "brevik set (a formula as the name) failed"; status=1; }
in_pc "$BREVIK" scan --csv --wait 1 > "$work/after.csv" || { echo "brevik scan --csv failed"; exit 1; }
grep -qF "\"'=HYPERLINK(\"\"x.co\"\")\"" "$work/after.csv" \
  || { echo "scan --csv wrote the name as a formula:"; cat "$work/after.csv"; status=1; }
devsim_stop
[ $status -eq 0 ] || cat "$DEVSIM_LOG"
exit $status
