#!/usr/bin/env bash
# End to end, devsim alone: how its ONVIF cameras behave on the wire, seen from
# the "pc" namespace with curl.
#   - --onvif-answer-ms: a camera answers one request at a time (a second
#     request waits for the first), while another camera answers meanwhile;
#   - a silent camera leaves no socket behind once the client gives up, and
#     devsim's thread count does not grow with waiting or silent requests;
#   - each camera is in the pc's neighbour table with the MAC it reports, and
#     with --onvif-shared-mac all share one;
#   - a --listen host logs the credentials sent to it;
#   - an https-only camera answers over TLS on 443 and names https:// addresses.
# Usage: devsim_onvif_http.sh DEVSIM
set -u
DEVSIM=$1
command -v curl >/dev/null || { echo "SKIP: curl is not installed"; exit 77; }
source "$(dirname "$0")/../../tools/netns/netns.sh"
netns_setup || exit $?
work=$NETNS_WORKDIR

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
threads() { ls "/proc/$DEVSIM_PID/task" | wc -l; }
# The value of KEY in the device lines of devsim's --list --json --details, one a line.
field() {
  python3 -c 'import json,sys
for d in json.load(open(sys.argv[1])):
    if sys.argv[3] in ("", d["fault"]): print(d[sys.argv[2]])' "$work/devices.json" "$1" "${2:-}"
}
TIME_BODY='<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body><GetSystemDateAndTime xmlns="http://www.onvif.org/ver10/device/wsdl"/></s:Body></s:Envelope>'
ask() {  # ask URL: curl's total time in ms (or "failed")
  in_pc curl -s -o /dev/null -w '%{time_total}\n' --max-time 5 -H 'Content-Type: application/soap+xml' \
    -d "$TIME_BODY" "$1" | awk '{ printf "%d\n", $1 * 1000 }'
}

ARGS=(--family1 0 --family2 0 --onvif 4 --onvif-silent 2 --onvif-https-only 1 --seed 9)
"$DEVSIM" "${ARGS[@]}" --list --json --details > "$work/devices.json" || exit 1
devsim_start "$DEVSIM" "${ARGS[@]}" --interface veth-dev --onvif-answer-ms 300-300 \
  --discovery-delay-ms 0 --listen 10.77.0.3:8081 --log "$work/log" || exit 1
mapfile -t ips < <(field ip none)
mapfile -t ports < <(field http_port none)
mapfile -t macs < <(field mac none)
url() { echo "http://${ips[$1]}:${ports[$1]}/onvif/device_service"; }
idle_threads=$(threads)

# 1. One request at a time per camera; other cameras in parallel.
start=$(now_ms)
# (`wait` names its jobs: devsim itself is one of this shell's jobs too.)
jobs_=()
ask "$(url 0)" > "$work/a" & jobs_+=($!)
ask "$(url 0)" > "$work/b" & jobs_+=($!)
ask "$(url 1)" > "$work/c" & jobs_+=($!)
wait "${jobs_[@]}"
first=$(sort -n "$work/a" "$work/b" | head -1) second=$(sort -n "$work/a" "$work/b" | tail -1)
other=$(cat "$work/c")
if [ "$first" -ge 280 ] && [ "$first" -lt 550 ] && [ "$second" -ge 500 ] && [ "$other" -lt 550 ]; then
  pass "one camera answers one request at a time ($first ms, then $second ms), another meanwhile ($other ms)"
else
  fail "pacing: one camera's two answers after $first and $second ms, the other camera's after $other ms"
fi

# 2. Silent cameras: the client gives up, devsim lets go; no thread per request.
mapfile -t silent < <(python3 -c 'import json,sys
for d in json.load(open(sys.argv[1])):
    if d["fault"] == "silent": print("http://%s:%d/onvif/device_service" % (d["ip"], d["http_port"]))' "$work/devices.json")
jobs_=()
for round in 1 2 3; do
  for u in "${silent[@]}"; do in_pc curl -s -o /dev/null --max-time 1 -d "$TIME_BODY" "$u" & jobs_+=($!); done
  for i in 0 1 2 3; do ask "$(url "$i")" > /dev/null & jobs_+=($!); done
done
sleep 0.5
busy_threads=$(threads)
wait "${jobs_[@]}"
sleep 0.3
close_wait=$(in_devices ss -tanH state close-wait | wc -l)
open=$(in_devices ss -tanH state established | wc -l)
if [ "$close_wait" -eq 0 ] && [ "$busy_threads" -eq "$idle_threads" ]; then
  pass "silent cameras: no socket left in CLOSE-WAIT ($open still open), $busy_threads threads busy as idle"
else
  fail "silent cameras: $close_wait sockets in CLOSE-WAIT, $busy_threads threads busy, $idle_threads idle"
fi

# 3. Each camera answers ARP with the MAC it reports.
wrong=0
for i in "${!ips[@]}"; do
  seen=$(in_pc ip neigh show "${ips[$i]}" | awk '{ print $5 }')
  [ "$seen" = "${macs[$i]}" ] || { wrong=$((wrong + 1)); echo "  ${ips[$i]}: $seen, reports ${macs[$i]}"; }
done
[ $wrong -eq 0 ] && pass "every camera's MAC in the neighbour table is its own" ||
  fail "$wrong cameras with another MAC in the neighbour table"

# 4. The listener logs what reaches it, credentials included.
in_pc curl -s -o /dev/null --max-time 2 -u admin:Secr3t -d "$TIME_BODY" http://10.77.0.3:8081/onvif/device_service
if grep -F '"listener":"10.77.0.3:8081"' "$work/log" | grep -qF '"authorization":"Basic YWRtaW46U2VjcjN0","username_token":"","credentials":true'; then
  pass "the listener logs the Authorization it was sent"
else
  fail "the listener's log lacks the request"; cat "$work/log"
fi

# 5. HTTPS: TLS on 443 (a self-signed certificate), the service at https:// addresses.
https_ip=$(field ip https-only)
CAPS='<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body><GetCapabilities xmlns="http://www.onvif.org/ver10/device/wsdl"/></s:Body></s:Envelope>'
answer=$(in_pc curl -sk --max-time 3 -d "$CAPS" "https://$https_ip/onvif/device_service")
plain=$(in_pc curl -s --max-time 3 -o /dev/null -w '%{http_code}' -d "$CAPS" "http://$https_ip/onvif/device_service")
if grep -qF "<tt:XAddr>https://$https_ip/onvif/device_service</tt:XAddr>" <<< "$answer" &&
   [ "$plain" = 000 ]; then
  pass "https-only camera: answers over TLS on 443 at https:// addresses, not over HTTP"
else
  fail "https-only camera: '${answer:0:200}', HTTP gave $plain"
fi
devsim_stop

# 6. --onvif-shared-mac: every camera behind the interface's own MAC.
in_pc ip neigh flush all
devsim_start "$DEVSIM" "${ARGS[@]}" --interface veth-dev --onvif-shared-mac --discovery-delay-ms 0 || exit 1
for i in "${!ips[@]}"; do ask "$(url "$i")" > /dev/null; done
shared=$(for ip in "${ips[@]}"; do in_pc ip neigh show "$ip" | awk '{ print $5 }'; done | sort -u)
own=$(ip -n "$NETNS_DEVICES" link show veth-dev | awk '/link\/ether/ { print $2 }')
[ "$shared" = "$own" ] && pass "--onvif-shared-mac: every camera at $own" ||
  fail "--onvif-shared-mac: cameras at $(echo $shared), the interface is $own"
devsim_stop
links=$(ip -n "$NETNS_DEVICES" -o link show type macvlan | wc -l)
[ "$links" -eq 0 ] || fail "$links macvlan links left after devsim stopped"

[ $failures -eq 0 ] || { tail -20 "$DEVSIM_LOG"; exit 1; }
exit 0
