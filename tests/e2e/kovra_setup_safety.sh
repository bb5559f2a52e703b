#!/usr/bin/env bash
# End to end: `kovra setup` changes only what the user changed, on the device
# the user chose, and its login goes nowhere else. Against devsim's cameras
# with the quirks of the field, in private namespaces:
#   - two cameras reporting one MAC: refused naming both; --current-ip picks
#     one and the other receives nothing (devsim's --log, refused writes too);
#   - a DHCP camera renamed stays on DHCP; a camera with HTTP on 80 and 8080
#     keeps 8080 when 80 changes; an https-only camera keeps HTTPS; a camera
#     whose GetDNS fails gets no SetDNS; extra and Latin-1 scopes are kept
#     byte for byte beside the one edited; a Basic-only camera works with a
#     note on stderr;
#   - hosts that must never see a password (another host named by a camera's
#     XAddr, and 127.0.0.1 on the PC) receive no credentials during a search
#     with --user nor during setups;
#   - the library's C exports (the dialog's way): a name-only setup sends the
#     name and the reboot only, and its code 0 comes after SystemReboot;
#   - `kovra setup --trace` writes no password, plain or in base64.
# Usage: kovra_setup_safety.sh DEVSIM KOVRA DRIVER
set -u
DEVSIM=$1 KOVRA=$2 DRIVER=$3
source "$(dirname "$0")/../../tools/netns/netns.sh"
netns_setup || exit $?
work=$NETNS_WORKDIR
source "$(dirname "$0")/setup_log.sh"

secret='Safety-Pa55word'
printf 'admin:%s\n' "$secret" > "$work/credentials"
printf '%s\n' "$secret" > "$work/password"
foreign=10.77.0.250:80
FLEET=(--family1 0 --family2 0 --onvif 2 --seed 5 --onvif-credentials "$work/credentials"
       --onvif-cloned-mac 1 --onvif-dhcp 1 --onvif-two-http-ports 1 --onvif-https-only 1
       --onvif-dns-fails 1 --onvif-extra-scopes 1 --onvif-latin1-name 1 --onvif-basic-only 1
       --onvif-foreign-xaddr 2 --onvif-foreign-host "$foreign" --onvif-foreign-host 127.0.0.1:80)
"$DEVSIM" "${FLEET[@]}" --list --json --details > "$work/fleet.json" || exit 1
devsim_start "$DEVSIM" "${FLEET[@]}" --interface veth-dev --discovery-delay-ms 100 \
  --reboot-ms 100 --log "$work/writes.log" --log-refused --listen "$foreign" || exit 1
touch "$work/writes.log"
# The PC's own loopback: a listener there, in the PC's namespace, with its own log.
ip netns exec "$NETNS_PC" "$DEVSIM" --family1 0 --family2 0 --onvif 0 --listen 127.0.0.1:80 \
  --log "$work/loopback.log" 2> "$work/loopback.err" &
loopback_pid=$!
touch "$work/loopback.log"

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
kovra() { in_pc "$KOVRA" "$@"; }
pick() { "$DRIVER" - pick "$work/fleet.json" "$@"; }
# Writes since a mark that went to the device at an address.
writes_to() { log_since "$1" | grep -F "\"ip\":\"$2\"" | grep -v '"listener"'; }
# Requests with credentials that a listener received, in either log.
leaks() { { grep -h '"listener"' "$work/writes.log" "$work/loopback.log" | grep -F '"credentials":true'; } 2>/dev/null; }
SETUP=(--user admin --password-file "$work/password" --duration 5000)

# 1. A search with a login: the listeners see no credentials.
kovra search --json --duration 2500 --user admin --password-file "$work/password" \
  > "$work/found.json" 2> "$work/search.err"
status=$?
if [ $status -eq 0 ] && [ -z "$(leaks)" ]; then
  pass "search --user: no credential reached the other host or 127.0.0.1"
else
  fail "search --user (exit $status) leaked:"; leaks; cat "$work/search.err"
fi

# 2. Two cameras, one MAC: refused naming both, then --current-ip picks one.
clone_ip=$(pick --field ip fault=cloned-mac)
clone_mac=$(pick fault=cloned-mac)
original_ip=$(pick --field ip fault=none "mac=$clone_mac")
before=$(mark)
out=$(kovra setup "$clone_mac" "${SETUP[@]}" --name "Clone K" 2>&1)
status=$?
if [ $status -ne 0 ] && grep -qF "$clone_ip" <<< "$out" && grep -qF "$original_ip" <<< "$out" &&
   [ "$(mark)" -eq "$before" ]; then
  pass "cloned MAC: refused naming $clone_ip and $original_ip, nothing sent"
else
  fail "cloned MAC: not refused as expected (exit $status): $out"; log_since "$before"
fi
before=$(mark)
out=$(kovra setup "$clone_mac" "${SETUP[@]}" --current-ip "$clone_ip" --name "Clone K" 2>&1)
status=$?
if [ $status -eq 0 ] && writes_to "$before" "$clone_ip" | grep -qF '"op":"SystemReboot"' &&
   [ -z "$(writes_to "$before" "$original_ip")" ]; then
  pass "cloned MAC: --current-ip $clone_ip changed only it; $original_ip received nothing"
else
  fail "cloned MAC with --current-ip (exit $status): $out"; log_since "$before"
fi

# 3. Each quirk: setup_quirk FAULT DESCRIPTION CHECK KOVRA-ARGS... runs the
# setup on that camera; CHECK is a grep -E over its writes that must match,
# and a leading '!' makes it one that must not.
setup_quirk() {
  local fault=$1 what=$2; shift 2
  local must=() mustnot=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case $1 in '!'*) mustnot+=("${1#!}") ;; *) must+=("$1") ;; esac
    shift
  done
  shift
  local ip mac; ip=$(pick --field ip "fault=$fault"); mac=$(pick "fault=$fault")
  local before; before=$(mark)
  kovra setup "$mac" "${SETUP[@]}" "$@" > "$work/quirk.out" 2> "$work/quirk.err"
  local status=$? ok=1 pattern
  local writes; writes=$(writes_to "$before" "$ip")
  [ $status -eq 0 ] && grep -qF '"op":"SystemReboot"' <<< "$writes" || ok=0
  for pattern in "${must[@]}"; do grep -qE -- "$pattern" <<< "$writes" || ok=0; done
  for pattern in "${mustnot[@]}"; do ! grep -qE -- "$pattern" <<< "$writes" || ok=0; done
  # Only this camera was written to.
  ! log_since "$before" | grep -v '"listener"' | grep -qvF "\"ip\":\"$ip\"" || ok=0
  if [ $ok -eq 1 ]; then pass "$fault: $what"; else
    fail "$fault: $what (exit $status)"; cat "$work/quirk.out" "$work/quirk.err"; log_since "$before"
  fi
}
setup_quirk dhcp "a name-only setup keeps DHCP and DNS" '"op":"SetScopes"' \
  '!"op":"SetNetworkInterfaces"' '!"op":"SetDNS"' '!"op":"SetNetworkDefaultGateway"' \
  '!"op":"SetNetworkProtocols"' -- --name "Dhcp Renamed"
setup_quirk two-http-ports "HTTP 80 changed to 8081 keeps 8080" \
  '"op":"SetNetworkProtocols".*8081' '"op":"SetNetworkProtocols".*8080' '!"op":"SetScopes"' \
  -- --http-port 8081
setup_quirk https-only "an RTSP change sends RTSP alone, HTTP and HTTPS untouched" \
  '"op":"SetNetworkProtocols".*"name":"RTSP","enabled":true,"port":5541' '!"name":"HTTPS?"' \
  -- --rtsp-port 5541
setup_quirk dns-fails "a location change sends no SetDNS" '"op":"SetScopes"' '!"op":"SetDNS"' \
  -- --location "Dns Loft"
setup_quirk extra-scopes "a new name keeps the second name and the extra locations" \
  'name/Extra%20Renamed' 'name/Zweitname%20' 'location/country/Norge' 'location/city/Troms%C3%B8' \
  '!name/extra-scopes' -- --name "Extra Renamed"
setup_quirk latin1-name "a new location keeps the Latin-1 name byte for byte" \
  'location/Hof%20Nord' 'name/Cam%E9ra%20Entr%E9e%20' '!Fa%E7ade' -- --location "Hof Nord"

# Basic only: it works, and stderr says Basic was used.
basic_ip=$(pick --field ip fault=basic-only)
before=$(mark)
out=$(kovra setup "$(pick fault=basic-only)" "${SETUP[@]}" --name "Basic Renamed" 2> "$work/basic.err")
status=$?
if [ $status -eq 0 ] && grep -qi basic "$work/basic.err" &&
   writes_to "$before" "$basic_ip" | grep -qF 'Basic%20Renamed'; then
  pass "basic-only: set up, with a note on stderr: $(head -1 "$work/basic.err")"
else
  fail "basic-only (exit $status): $out"; cat "$work/basic.err"; log_since "$before"
fi

# Foreign XAddrs: whatever the setup says, no credential reaches those hosts.
first_foreign=$(pick --field ip fault=foreign-xaddr)
for mac in "$(pick fault=foreign-xaddr)" "$(pick fault=foreign-xaddr "ip!=$first_foreign")"; do
  out=$(kovra setup "$mac" "${SETUP[@]}" --name Foreign 2>&1)
  echo "  foreign-xaddr $mac: $out"
done
if [ -z "$(leaks)" ]; then
  pass "foreign-xaddr and every setup: no credential reached $foreign or 127.0.0.1"
else
  fail "credentials reached a listener:"; leaks
fi

# 4. The C exports, as the dialog drives them: the record goes back with
# only the edited field changed, so a name-only setup sends the name (the
# location scope as it was) and the reboot, and a record with nothing changed
# sends the reboot alone; code 0 only once devsim has logged SystemReboot.
plain_ip=$(pick --field ip fault=none auth=digest)
library="$(dirname "$(readlink -f "$KOVRA")")/../lib/libKovra.so"
for entry in 'name=Dialog Renamed|"op":"SetScopes" "op":"SystemReboot" |location/Building%20A' \
             '|"op":"SystemReboot" |'; do
  IFS='|' read -r change expected scope <<< "$entry"
  before=$(mark)
  out=$(in_pc "$DRIVER" "$library" setup --at "$plain_ip" --credentials "$work/credentials" \
        --search-credentials "$work/credentials" --duration 5000 ${change:+"$change"})
  status=$?
  writes=$(writes_to "$before" "$plain_ip")
  ops=$(grep -o '"op":"[A-Za-z]*"' <<< "$writes" | tr '\n' ' ')
  if [ $status -eq 0 ] && grep -q "code 0:" <<< "$out" && [ "$ops" = "$expected" ] &&
     grep -qF "$scope" <<< "$writes" && grep -F SystemReboot <<< "$writes" | grep -qF '"result":"ok"'; then
    pass "exports, ${change:-nothing changed}: wrote $ops then code 0"
  else
    fail "exports, ${change:-nothing changed}: '$out' (exit $status), writes: $ops"; log_since "$before"
  fi
done

# 5. --trace holds no password for a full setup.
trace_ip=$(pick --field ip fault=none auth=both)
kovra setup "$(pick fault=none auth=both)" "${SETUP[@]}" --current-ip "$trace_ip" --trace "$work/trace.txt" --name "Traced" \
  --location "Trace Room" --ip 10.77.201.1 --mask 255.255.0.0 --gateway 10.77.0.254 \
  --dns1 10.77.0.9 --http-port 8081 --rtsp-port 8554 > "$work/trace.out" 2>&1
status=$?
leaked=0
for text in "$secret" "$(printf '%s' "$secret" | base64)" "$(printf 'admin:%s' "$secret" | base64)"; do
  grep -qF -- "$text" "$work/trace.txt" && leaked=1
done
if [ $status -eq 0 ] && [ -s "$work/trace.txt" ] && [ $leaked -eq 0 ]; then
  pass "--trace: $(wc -l < "$work/trace.txt") lines for a full setup of $trace_ip, no password"
else
  fail "--trace (exit $status, leaked $leaked)"; cat "$work/trace.out"
fi

# Nothing since either: the exports' searches and setups, the traced setup.
if [ -z "$(leaks)" ]; then
  pass "to the end: no credential reached $foreign or 127.0.0.1 ($(cat "$work/writes.log" "$work/loopback.log" | grep -c '"listener"') requests, none with one)"
else
  fail "credentials reached a listener:"; leaks
fi

# A camera naming 127.0.0.1 in its XAddrs steers nothing to the PC's own services.
loopback_requests=$(grep -c '"listener"' "$work/loopback.log")
if [ "$loopback_requests" -eq 0 ]; then
  pass "no request at all reached the PC's 127.0.0.1"
else
  fail "$loopback_requests requests reached the PC's 127.0.0.1"
fi

kill -TERM "$loopback_pid" 2>/dev/null; wait "$loopback_pid" 2>/dev/null
devsim_stop
[ $failures -eq 0 ] && echo "all setup safety checks passed" || echo "$failures checks failed"
[ $failures -eq 0 ]
