#!/usr/bin/env bash
# End to end: npm `onvif` changes a simulated camera's scopes, DNS, gateway
# address and HTTP port and reboots it; the camera says Bye, is silent for --reboot-ms,
# says Hello and answers at its new address with the new settings; --log has
# one line per write with exactly the values sent; the address devsim added
# for it is gone after exit, the new one too.
# Usage: onvif_writes.sh DEVSIM NPM_CACHE_DIR
set -u
DEVSIM=$1 NPM_CACHE=$(realpath -m "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
command -v node >/dev/null || { echo "SKIP: node is not installed"; exit 77; }
bash "$HERE/../../tools/onvif-clients/npm_clients.sh" "$NPM_CACHE" || exit 1
export NODE_PATH="$NPM_CACHE/node_modules"

source "$HERE/../../tools/netns/netns.sh"
netns_setup || exit $?
work=$NETNS_WORKDIR
printf 'admin:Secr3t pass\n' > "$work/credentials"
ARGS=(--family1 0 --family2 0 --onvif 3 --seed 5 --onvif-credentials "$work/credentials")
"$DEVSIM" "${ARGS[@]}" --list --json --details > "$work/expected.json" || exit 1
devsim_start "$DEVSIM" "${ARGS[@]}" --interface veth-dev --reboot-ms 1500 --log "$work/writes.log" || exit 1

in_pc node "$HERE/onvif/writes.js" "$work/expected.json" admin 'Secr3t pass'
status=$?
devsim_stop

expect_log() {
  if grep -qF -- "$1" "$work/writes.log"; then echo "ok   log: $1"
  else echo "FAIL log lacks: $1"; status=1; fi
}
expect_log '"op":"SetScopes","scopes":["onvif://www.onvif.org/name/Neuer%20Name","onvif://www.onvif.org/location/Dach%20Ost"],"result":"ok"'
expect_log '"op":"SetDNS","from_dhcp":false,"dns":["10.77.0.9","10.77.0.8"],"result":"ok"'
expect_log '"op":"SetNetworkDefaultGateway","ipv4":["10.77.0.254"],"result":"ok"'
expect_log '"address":"224.0.0.5","prefix_length":16,"result":"ter:InvalidIPv4Address"'
expect_log '"address":"10.77.200.2","prefix_length":16,"result":"ok"'
expect_log '"op":"SetNetworkProtocols","protocols":[{"name":"HTTP","enabled":true,"port":8081}],"result":"ok"'
expect_log '"op":"SystemReboot","result":"ok"'
if grep -q 'Secr3t' "$work/writes.log" "$DEVSIM_LOG"; then echo "FAIL the password was written out"; status=1; fi
left=$(ip -n "$NETNS_DEVICES" -4 addr show dev veth-dev | grep -c 'inet ' || true)
if [ "$left" -ne 1 ]; then echo "FAIL: $left addresses left on veth-dev after devsim stopped"; status=1; fi
[ $status -eq 0 ] || { cat "$work/writes.log"; tail -20 "$DEVSIM_LOG"; }
exit $status
