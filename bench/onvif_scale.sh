#!/usr/bin/env bash
# Scale run of the ONVIF devices: one devsim process plays DEVICES cameras
# (1000 by default), each with its own address on the veth of a private
# "devices" namespace; a real client (npm `onvif`) probes once from the "pc"
# namespace. Reports how many it found and when the last answer came, and
# what devsim costs: resident memory, threads, start-up time, and the CPU it
# spends while every device answers that probe. node-onvif's discovery and
# onvif-util's listing run last, for the record.
#
# Needs BIN_DIR with devsim, node, and root; without them it says why and
# exits 0, so that `./run bench` goes on.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
BIN_DIR=${BIN_DIR:-$HERE/../build/bin}
DEVICES=${ONVIF_SCALE_DEVICES:-1000}
ROUNDS=${ONVIF_SCALE_ROUNDS:-3}
NPM_CACHE=${ONVIF_NPM_CACHE:-$BIN_DIR/../npm-onvif-clients}

[ -x "$BIN_DIR/devsim" ] || { echo "onvif scale: skipped, $BIN_DIR/devsim is not built"; exit 0; }
command -v node >/dev/null || { echo "onvif scale: skipped, node is not installed"; exit 0; }
bash "$HERE/../tools/onvif-clients/npm_clients.sh" "$NPM_CACHE" || { echo "onvif scale: npm clients missing"; exit 1; }
export NODE_PATH="$NPM_CACHE/node_modules"

source "$HERE/../tools/netns/netns.sh"
netns_setup
case $? in
  0) ;;
  77) echo "onvif scale: skipped, no network namespaces here"; exit 0 ;;
  *) echo "onvif scale: could not set up the namespaces"; exit 1 ;;
esac

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
status=0

args=(--family1 0 --family2 0 --onvif "$DEVICES" --seed 9 --interface veth-dev)
started=$(date +%s%N)
devsim_start "$BIN_DIR/devsim" "${args[@]}" || exit 1
ready_ms=$(( ($(date +%s%N) - started) / 1000000 ))
# devsim_start's PID is `ip netns exec`, which execs devsim: the same process.
pid=$DEVSIM_PID
sleep 1  # let the start-up Hellos go out
addresses=$(ip -n "$NETNS_DEVICES" -4 addr show dev veth-dev | grep -c 'inet ')
rss_kb=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")
threads=$(awk '/^Threads/ { print $2 }' "/proc/$pid/status")
echo "devsim: $DEVICES ONVIF devices ready in $ready_ms ms; $((addresses - 1)) addresses on veth-dev; RSS $((rss_kb / 1024)) MiB; $threads threads"

for round in $(seq "$ROUNDS"); do
  before=$(ticks "$pid")
  result=$(in_pc node "$HERE/onvif_discover.js" 3000)
  after=$(ticks "$pid")
  found=$(sed -nE 's/.*"found":([0-9]+).*/\1/p' <<< "$result")
  last=$(sed -nE 's/.*"last_ms":([0-9]+).*/\1/p' <<< "$result")
  cpu_ms=$(( (after - before) * 1000 / hz ))
  rss_kb=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")
  echo "round $round: npm onvif found $found of $DEVICES, last answer ${last} ms after the probe;" \
       "devsim CPU for the probe ${cpu_ms} ms (user+system, 3 s window); RSS $((rss_kb / 1024)) MiB"
  [ "${found:-0}" -eq "$DEVICES" ] || status=1
done

before=$(ticks "$pid")
result=$(in_pc node "$HERE/node_onvif_discover.js")
after=$(ticks "$pid")
echo "node-onvif (9 probes, 3 s): $result; devsim CPU $(( (after - before) * 1000 / hz )) ms"

if command -v onvif-util >/dev/null; then
  # For the record only: onvif-util keeps a fixed number of answers and
  # fails beyond it, whoever answers.
  t0=$(date +%s%N)
  listing=$(in_pc timeout 300 onvif-util -a 2>&1)
  code=$?
  listed=$(sed -nE 's/^Found ([0-9]+) cameras.*/\1/p' <<< "$listing")
  echo "onvif-util -a: reported ${listed:-no} cameras in $(( ($(date +%s%N) - t0) / 1000000 )) ms, exit status $code"
fi
devsim_stop
[ $status -eq 0 ] || echo "onvif scale: devices were missed"
exit $status
