#!/usr/bin/env bash
# End to end: an independent ONVIF client, run in the "pc" namespace, against
# ONVIF devices that devsim plays in the "devices" namespace (their addresses
# added to the veth there). The client must discover every device, read its
# device information and network interfaces with the right credentials (over
# Digest and over UsernameToken, as far as the client speaks them), the device
# whose clock runs hours off included, and be refused with a wrong password.
# Usage: onvif_client.sh DEVSIM CLIENT NPM_CACHE_DIR
#   CLIENT: onvif | node-onvif | onvif-util
set -u
DEVSIM=$1 CLIENT=$2 NPM_CACHE=$(realpath -m "$3")
HERE=$(cd "$(dirname "$0")" && pwd)

command -v node >/dev/null || { echo "SKIP: node is not installed"; exit 77; }
if [ "$CLIENT" = onvif-util ]; then
  command -v onvif-util >/dev/null || { echo "SKIP: onvif-util (onvif-tools) is not installed"; exit 77; }
else
  # The npm clients are installed once into the build folder and reused.
  bash "$HERE/../../tools/onvif-clients/npm_clients.sh" "$NPM_CACHE" || exit 1
  export NODE_PATH="$NPM_CACHE/node_modules"
fi

source "$HERE/../../tools/netns/netns.sh"
netns_setup || exit $?
work=$NETNS_WORKDIR
# Two accounts, one password with a space and one with a colon, so that devices differ
# (ASCII only: node-onvif refuses anything else).
printf 'admin:Secr3t pass\noperator:x-7:y\n' > "$work/credentials"
ARGS=(--family1 0 --family2 0 --onvif 6 --onvif-double-discovery 1 --onvif-unreachable-xaddr 1
      --onvif-malformed 1 --seed 41 --onvif-credentials "$work/credentials")
# onvif-util asks every camera it finds for its time and host name, one after
# the other, and waits without end for one that never answers; the npm
# clients meet that device too.
[ "$CLIENT" = onvif-util ] || ARGS+=(--onvif-silent 1)
"$DEVSIM" "${ARGS[@]}" --list --json --details > "$work/expected.json" || exit 1
devsim_start "$DEVSIM" "${ARGS[@]}" --interface veth-dev --discovery-delay-ms 300 || exit 1

in_pc node "$HERE/onvif/check_client.js" "$CLIENT" "$work/expected.json" "$work/credentials"
status=$?
devsim_stop
[ $status -eq 0 ] || tail -30 "$DEVSIM_LOG"
# Every address devsim added is gone again.
left=$(ip -n "$NETNS_DEVICES" -4 addr show dev veth-dev | grep -c 'inet ' || true)
if [ "$left" -ne 1 ]; then echo "FAIL: $left addresses left on veth-dev after devsim stopped"; status=1; fi
exit $status
