#!/usr/bin/env bash
# libKovra's search against 10, 100 and 1000 devsim ONVIF cameras in a private
# pair of namespaces, side by side with the ONVIF clients people use today:
# npm `onvif` and `node-onvif` discovery and Debian's `onvif-util -a`.
#
# For libKovra: the time from IPT_Search to SearchDone (8 s duration), how many
# devices came back, and whether every record is complete and exact (checked
# against devsim's own list). For the peers: how many they found, when the last
# answer came, and when their discovery returned. Peers only discover; libKovra
# also reads every device's details (with the login) inside its time.
#
# Needs BIN_DIR with devsim and kovra_library_driver, BIN_DIR/../lib/libKovra.so,
# node and root; without them it says why and exits 0.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
BIN_DIR=${BIN_DIR:-$HERE/../build-release/bin}
LIB=${KOVRA_LIB:-$BIN_DIR/../lib/libKovra.so}
SIZES=${KOVRA_SCALE_SIZES:-"10 100 1000"}
NPM_CACHE=${ONVIF_NPM_CACHE:-$BIN_DIR/../npm-onvif-clients}

for tool in devsim kovra_library_driver; do
  [ -x "$BIN_DIR/$tool" ] || { echo "kovra scale: skipped, $BIN_DIR/$tool is not built"; exit 0; }
done
[ -f "$LIB" ] || { echo "kovra scale: skipped, $LIB is not built"; exit 0; }
peers=1
if ! command -v node >/dev/null || ! bash "$HERE/../tools/onvif-clients/npm_clients.sh" "$NPM_CACHE"; then
  echo "kovra scale: npm clients unavailable, libKovra alone"
  peers=0
fi
export NODE_PATH="$NPM_CACHE/node_modules"

source "$HERE/../tools/netns/netns.sh"
netns_setup
case $? in
  0) ;;
  77) echo "kovra scale: skipped, no network namespaces here"; exit 0 ;;
  *) echo "kovra scale: could not set up the namespaces"; exit 1 ;;
esac
work=$NETNS_WORKDIR
printf 'admin:admin\n' > "$work/login"
status=0
ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }

for n in $SIZES; do
  args=(--family1 0 --family2 0 --onvif "$n" --seed 9 --discovery-delay-ms 300)
  "$BIN_DIR/devsim" "${args[@]}" --list --json > "$work/expected.json" || exit 1
  devsim_start "$BIN_DIR/devsim" "${args[@]}" --interface veth-dev || exit 1
  sleep 1  # the start-up Hellos

  out=$(in_pc "$BIN_DIR/kovra_library_driver" "$LIB" search --credentials "$work/login" \
          --expect "$work/expected.json" 2>&1)
  took=$(sed -nE 's/^search: ([0-9]+) devices in ([0-9]+) ms$/\2/p' <<< "$out")
  found=$(sed -nE 's/^search: ([0-9]+) devices in.*/\1/p' <<< "$out")
  verdict=$(grep -E '^(same|DIFFERENT):' <<< "$out")
  echo "[$n devices] libKovra: $found found, complete records $([ "${verdict%%:*}" = same ] && echo yes || echo "NO ($verdict)"), SearchDone after ${took} ms"
  [ "${verdict%%:*}" = same ] || status=1

  if [ $peers -eq 1 ]; then
    t0=$(date +%s%N)
    result=$(in_pc node "$HERE/onvif_discover.js" 3000)
    echo "[$n devices] npm onvif (one probe, 3 s): $result, returned after $(ms "$t0") ms"
    t0=$(date +%s%N)
    result=$(in_pc node "$HERE/node_onvif_discover.js")
    echo "[$n devices] node-onvif: $result, returned after $(ms "$t0") ms"
  fi
  if command -v onvif-util >/dev/null; then
    t0=$(date +%s%N)
    listing=$(in_pc timeout 120 onvif-util -a 2>&1)
    code=$?
    listed=$(sed -nE 's/^Found ([0-9]+) cameras.*/\1/p' <<< "$listing")
    echo "[$n devices] onvif-util -a: ${listed:-no} cameras reported, returned after $(ms "$t0") ms (exit $code)"
  fi
  devsim_stop
done
exit $status
