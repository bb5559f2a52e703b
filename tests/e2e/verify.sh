#!/usr/bin/env bash
# End to end: what `brevik set` claims against devices that leave fields out
# of their replies or ignore commands. Each round runs devsim with one kind of
# device and checks brevik's exit code and its words.
# Usage: verify.sh DEVSIM BREVIK JSON_TOOL
set -u
DEVSIM=$1 BREVIK=$2 JSON_TOOL=$3
source "$(dirname "$0")/../../tools/netns/netns.sh"
netns_setup || exit $?

work=$NETNS_WORKDIR
status=0
BASE=(--family1 2 --family2 0 --seed 31 --jitter-ms 30 --reboot-ms 300)

# expect CODE TEXT LABEL -- BREVIK-ARGS...: runs brevik in "pc" and checks
# its exit code and that TEXT appears in what it printed.
expect() {
  local code=$1 text=$2 label=$3; shift 4
  in_pc "$BREVIK" "$@" > "$work/out" 2>&1
  local got=$?
  if [ "$got" -ne "$code" ] || ! grep -qF -- "$text" "$work/out"; then
    echo "FAIL $label: exit $got (wanted $code), wanted \"$text\" in:"; cat "$work/out"
    status=1
  else
    echo "ok   $label"
  fi
}

# Round 1: replies of 60 bytes carry the port but neither DNS servers nor IP mode.
"$DEVSIM" "${BASE[@]}" --reply-length 60 --list --json > "$work/short.json" || exit 1
mac=$("$JSON_TOOL" pick "$work/short.json" 1)
devsim_start "$DEVSIM" "${BASE[@]}" --reply-length 60 || exit 1
expect 1 "give --dns2" "one DNS server of an unreported pair is refused" -- \
  set "$mac" --dns1 10.77.0.9 --wait 3
expect 3 "does not report its DNS servers, so that change could not be verified" \
  "both DNS servers are sent, not claimed verified" -- \
  set "$mac" --dns1 10.77.0.9 --dns2 10.77.0.10 --wait 4
expect 3 "ip_mode: unknown -> dhcp" "an unreported mode is sent and not claimed" -- \
  set "$mac" --dhcp --wait 4
expect 0 "Verified" "a name is checked as usual" -- set "$mac" --name Short-1 --wait 4
devsim_stop

# Round 2: devices that answer but take no command.
"$DEVSIM" "${BASE[@]}" --list --json > "$work/stubborn.json" || exit 1
mac=$("$JSON_TOOL" pick "$work/stubborn.json" 1)
devsim_start "$DEVSIM" "${BASE[@]}" --ignore-commands || exit 1
expect 1 "name: asked \"Stubborn\", the device reports" "an ignored command names what differs" -- \
  set "$mac" --name Stubborn --wait 2
expect 1 "http_port: asked 8123" "an ignored port change is not verified" -- \
  set "$mac" --http-port 8123 --wait 2
devsim_stop

# Round 3: replies of 55 bytes carry no port: whichever device answers first,
# both show port 0, and a port change is sent but not claimed.
"$DEVSIM" "${BASE[@]}" --reply-length 55 --list --json > "$work/portless.json" || exit 1
mac=$("$JSON_TOOL" pick "$work/portless.json" 1)
devsim_start "$DEVSIM" "${BASE[@]}" --reply-length 55 || exit 1
in_pc "$BREVIK" scan --json --wait 1 > "$work/found.json" || { echo "brevik scan failed"; status=1; }
"$JSON_TOOL" tag "$work/portless.json" interface veth-pc > "$work/tagged.json"
"$JSON_TOOL" tag "$work/tagged.json" conflict '[]' > "$work/expected.json"
"$JSON_TOOL" same "$work/expected.json" "$work/found.json" || status=1
expect 3 "does not report its HTTP port" "an unreported port is sent and not claimed" -- \
  set "$mac" --http-port 8081 --wait 4
devsim_stop

[ $status -eq 0 ] || cat "$DEVSIM_LOG"
exit $status
