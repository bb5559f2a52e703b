#!/usr/bin/env bash
# End to end: the real kovra binary (libKovra.so bound at load time) against
# devsim's ONVIF devices, through its command line only:
#   - `kovra search --json` lists every device with exact fields, those behind
#     a second adapter too;
#   - `kovra setup` over Digest and over UsernameToken (a device whose clock is
#     hours off included), every value checked in devsim's log of writes;
#   - a search right after a setup that moved the device (it says Bye, then
#     Hello at its new address) ends in about the quiet window and reads the
#     device at its new address;
#   - a wrong password gives "No permission." and changes nothing;
#   - a device that never answers gives "No response." within about the duration;
#   - settings that would cut a device off are refused with nothing sent.
# The password always comes from a file, never from an argument.
# Usage: kovra_onvif.sh DEVSIM KOVRA DRIVER JSON_TOOL
set -u
DEVSIM=$1 KOVRA=$2 DRIVER=$3 JSON=$4
source "$(dirname "$0")/../../tools/netns/netns.sh"
netns_setup || exit $?
work=$NETNS_WORKDIR
source "$(dirname "$0")/setup_log.sh"
netns_add_second_link || exit 1

printf 'admin\n' > "$work/password"
printf 'not-the-password\n' > "$work/wrong"
# One silent device and no malformed one: a silent device's MAC may come from
# the neighbour table (devsim's shared interface), which must name only it.
FIRST=(--family1 0 --family2 0 --onvif 10 --seed 41 --onvif-silent 1 --onvif-double-discovery 1
       --onvif-unreachable-xaddr 1)
SECOND=(--family1 0 --family2 0 --onvif 3 --seed 77 --subnet 10.78.0.0/16)
"$DEVSIM" "${FIRST[@]}" --list --json --details > "$work/first.json" || exit 1
"$DEVSIM" "${SECOND[@]}" --list --json --details > "$work/second.json" || exit 1
# Without --details: what a finder shows of the devices that answer, texts as its record holds them.
"$DEVSIM" "${FIRST[@]}" --list --json > "$work/first.plain.json" || exit 1
"$DEVSIM" "${SECOND[@]}" --list --json > "$work/second.plain.json" || exit 1
# After a reboot a device is silent --reboot-ms; short, so later searches see it again.
devsim_start "$DEVSIM" "${FIRST[@]}" --interface veth-dev --discovery-delay-ms 200 \
  --reboot-ms 200 --log "$work/writes.log" || exit 1
devsim2_start "$DEVSIM" "${SECOND[@]}" --discovery-delay-ms 200 --interface veth-dev2 || exit 1
touch "$work/writes.log"

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
kovra() { in_pc "$KOVRA" "$@"; }
pick() { "$DRIVER" - pick "$@"; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

ldd "$KOVRA" | grep -q 'libKovra.so => .*/lib/libKovra.so' || fail "kovra is not bound to the built libKovra.so"

# 1. Every device, on both adapters, with exact fields (texts as the record holds them).
start=$(now_ms)
kovra search --json --duration 3000 --user admin --password-file "$work/password" \
  > "$work/found.json" 2> "$work/search.err"
status=$?
took=$(( $(now_ms) - start ))
if [ $status -eq 0 ] && "$DRIVER" - compare "$work/found.json" "$work/first.json" "$work/second.json"; then
  pass "kovra search --json: all devices with exact fields, the second adapter's too ($took ms)"
else
  fail "kovra search --json (exit $status)"; cat "$work/search.err"
fi
# Exactly devsim's own list of the devices that answer (the silent one left out).
silent_ip=$(pick "$work/first.json" --field ip fault=silent)
"$JSON" merge "$work/first.plain.json" "$work/second.plain.json" > "$work/plain.json"
"$JSON" drop "$work/found.json" ip "$silent_ip" > "$work/answering.json"
if "$JSON" same "$work/plain.json" "$work/answering.json"; then
  pass "kovra search --json equals devsim --list --json for the devices that answer"
else
  fail "kovra search --json differs from devsim --list --json"
fi

# 2. Setup over Digest and over UsernameToken with a clock hours off.
setup_and_check() {
  local what=$1 mac=$2 address=$3 name=$4
  local before; before=$(mark)
  local out
  out=$(kovra setup "$mac" --user admin --password-file "$work/password" --name "$name" \
        --location "Floor 2" --ip "$address" --mask 255.255.0.0 --gateway 10.77.0.254 \
        --dns1 10.77.0.9 --dns2 0.0.0.0 --http-port 8081 --rtsp-port 8554 --duration 5000)
  local status=$?
  # devsim's device answers at its old address for 200 ms after its reboot
  # answer, says Bye, and says Hello at the new one 200 ms later: the search
  # that follows at once (as after a setup in the window) meets it half gone.
  # The first setup checks that search; the others' own searches meet it too.
  local search_took=
  if [ "$what" = Digest ]; then
    local search_start; search_start=$(now_ms)
    kovra search --json --duration 8000 --user admin --password-file "$work/password" \
      > "$work/after_setup.json" 2> "$work/after_setup.err"
    search_took=$(( $(now_ms) - search_start ))
  fi
  if [ $status -ne 0 ] || [ "$out" != "Success, device restarted." ]; then
    fail "$what: setup said '$out' (exit $status)"; return
  fi
  if [ -n "$search_took" ]; then
    local found_mac; found_mac=$(pick "$work/after_setup.json" ip="$address" mask=255.255.0.0 \
      gateway=10.77.0.254 'firmware!=')
    local plain=${mac//[:-]/} got=${found_mac//[:-]/}
    # The quiet window ends a search in about 3 s; 8 s means it waited on the old address.
    if [ "${got,,}" = "${plain,,}" ] && [ "$search_took" -lt 6000 ]; then
      pass "$what: the search right after the setup ends in $search_took ms and reads the device at $address"
    else
      fail "$what: the search right after the setup took $search_took ms, found '$found_mac' at $address"
      cat "$work/after_setup.json" "$work/after_setup.err"
    fi
  fi
  expect_setup_logged "$before" "$what" "$name" "$address"
}
digest=$(pick "$work/first.json" auth=digest fault=none clock_offset_s=0)
token=$(pick "$work/first.json" auth=usernametoken fault=none clock_offset_s=0)
late=$(pick "$work/first.json" auth=usernametoken fault=none 'clock_offset_s!=0' ||
       pick "$work/first.json" auth=both fault=none 'clock_offset_s!=0')
for entry in "Digest|$digest|10.77.201.1|Setup Digest" "UsernameToken|$token|10.77.201.2|Setup Token" \
             "UsernameToken, clock hours off|$late|10.77.201.3|Setup Late Clock"; do
  IFS='|' read -r what mac address name <<< "$entry"
  if [ -z "$mac" ]; then fail "$what: no such device in devsim's list"; continue; fi
  setup_and_check "$what" "$mac" "$address" "$name"
done

# 3. A wrong password: "No permission.", nothing written. The device lets
# anyone read, so the search before the setup still finds its MAC.
other=$(pick "$work/first.json" anonymous=true fault=none)
before=$(mark)
out=$(kovra setup "${other^^}" --user admin --password-file - --name Intruder < "$work/wrong")
status=$?
if [ "$out" = "No permission." ] && [ $status -eq 1 ] && [ "$(mark)" -eq "$before" ]; then
  pass "wrong password: No permission., nothing written"
else
  fail "wrong password: '$out' (exit $status)"; log_since "$before"
fi

# 4. A device that never answers: "No response." within about the duration.
# Its MAC is what the search could learn of it, so take it from the list by
# address; its RTSP port and mask are unknown, so they are given as a user would.
silent=$("$DRIVER" - pick "$work/found.json" ip="$silent_ip")
if [ -z "$silent" ]; then
  fail "silent device: not listed by the search"
else
  start=$(now_ms)
  out=$(kovra setup "$silent" --user admin --password-file "$work/password" --name Anyone \
        --mask 255.255.0.0 --gateway 10.77.0.1 --rtsp-port 554 --duration 3000 2>&1)
  status=$?
  took=$(( $(now_ms) - start ))
  # The search before it ends once discovery is over and its devices are
  # read (about 3 s here), then the setup's 3 s.
  if [ "$out" = "No response." ] && [ $status -eq 1 ] && [ $took -ge 3000 ] && [ $took -lt 8000 ]; then
    pass "silent device: No response. after about the duration ($took ms in all)"
  else
    fail "silent device: '$out' (exit $status) after $took ms"
  fi
fi

# 5. Settings that would cut a device off: the command line refuses them
# before anything reaches the library, naming the option and the reason (the
# library refuses them too; its unit tests hold the whole table).
target=$(pick "$work/first.json" auth=both fault=none anonymous=false clock_offset_s=0)
for entry in "--ip 0.0.0.0|--ip" "--mask 255.0.255.0|--mask" \
             "--ip 10.77.201.9 --gateway 10.77.201.9|--gateway"; do
  IFS='|' read -r change option <<< "$entry"
  before=$(mark)
  # shellcheck disable=SC2086
  out=$(kovra setup "$target" --user admin --password-file "$work/password" $change 2> "$work/refused.err")
  status=$?
  if [ -z "$out" ] && [ $status -eq 1 ] && grep -q -- "^$option: " "$work/refused.err" &&
     [ "$(mark)" -eq "$before" ]; then
    pass "refused with nothing sent: $change"
  else
    fail "not refused: $change ('$out', exit $status)"; cat "$work/refused.err"; log_since "$before"
  fi
done

devsim_stop
[ $failures -eq 0 ] && echo "all kovra end-to-end checks passed" || echo "$failures checks failed"
[ $failures -eq 0 ]
