#!/usr/bin/env bash
# End to end on libKovra through its C exports (kovra_library_driver loads the
# shared library as the finder does), against devsim's ONVIF devices:
#   - every device found with exact fields, those behind a second adapter too;
#   - setup over Digest and over UsernameToken (a device whose clock is hours
#     off included), every value checked in devsim's log of writes;
#   - a wrong password gives "No permission." and changes nothing;
#   - a device that never answers gives "No response." within about the duration;
#   - settings that would cut a device off are refused with nothing sent.
# The "pc" namespace has two links: one to "devices" (10.77/16) and one to a
# third namespace (10.78/16) with a second devsim, as a PC with two adapters.
# Usage: kovra_library.sh DEVSIM DRIVER LIBKOVRA
set -u
DEVSIM=$1 DRIVER=$2 LIB=$3
source "$(dirname "$0")/../../tools/netns/netns.sh"
netns_setup || exit $?
work=$NETNS_WORKDIR

source "$(dirname "$0")/setup_log.sh"
netns_add_second_link || exit 1

printf 'admin:admin\n' > "$work/login"
printf 'admin:not-the-password\n' > "$work/wrong"
FIRST=(--family1 0 --family2 0 --onvif 14 --seed 41 --onvif-silent 1 --onvif-malformed 1
       --onvif-double-discovery 1 --onvif-unreachable-xaddr 1)
SECOND=(--family1 0 --family2 0 --onvif 3 --seed 77 --subnet 10.78.0.0/16)
"$DEVSIM" "${FIRST[@]}" --list --json --details > "$work/first.json" || exit 1
"$DEVSIM" "${SECOND[@]}" --list --json --details > "$work/second.json" || exit 1
devsim_start "$DEVSIM" "${FIRST[@]}" --interface veth-dev --discovery-delay-ms 300 \
  --log "$work/writes.log" || exit 1
devsim2_start "$DEVSIM" "${SECOND[@]}" --discovery-delay-ms 300 --interface veth-dev2 || { echo "FAIL: second devsim did not start"; exit 1; }
touch "$work/writes.log"

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
drive() { in_pc "$DRIVER" "$LIB" "$@"; }
pick() { "$DRIVER" - pick "$@"; }

# 1. Every device, on both adapters, with exact fields.
if drive search --credentials "$work/login" --expect "$work/first.json" --expect "$work/second.json"; then
  pass "all devices found with exact fields, those on the second adapter included"
else
  fail "search results differ from devsim's devices"
fi

# 2. Setup over Digest and over UsernameToken with a clock hours off.
setup_and_check() {
  local what=$1 mac=$2 address=$3 name=$4
  local before; before=$(mark)
  local out
  out=$(drive setup --mac "$mac" --search-credentials "$work/login" --credentials "$work/login" \
        "name=$name" "location=Floor 2" "ip=$address" mask=255.255.0.0 gateway=10.77.0.254 \
        dns1=10.77.0.9 dns2=0.0.0.0 http_port=8081 rtsp_port=8554)
  echo "$out"
  if ! grep -q "code 0:" <<< "$out"; then fail "$what: setup did not succeed"; return; fi
  expect_setup_logged "$before" "$what" "$name" "$address"
}
digest=$(pick "$work/first.json" auth=digest fault=none clock_offset_s=0)
token=$(pick "$work/first.json" auth=usernametoken fault=none clock_offset_s=0)
late=$(pick "$work/first.json" auth=usernametoken fault=none 'clock_offset_s!=0')
for entry in "Digest|$digest|10.77.201.1|Setup Digest" "UsernameToken|$token|10.77.201.2|Setup Token" \
             "UsernameToken, clock hours off|$late|10.77.201.3|Setup Late Clock"; do
  IFS='|' read -r what mac address name <<< "$entry"
  if [ -z "$mac" ]; then fail "$what: no such device in devsim's list"; continue; fi
  setup_and_check "$what" "$mac" "$address" "$name"
done

# 3. A wrong password: "No permission.", nothing written.
other=$(pick "$work/first.json" auth=both fault=none)
before=$(mark)
out=$(drive setup --mac "$other" --search-credentials "$work/login" --credentials "$work/wrong" \
      "name=Intruder")
echo "$out"
if grep -q "No permission." <<< "$out" && [ "$(mark)" -eq "$before" ]; then
  pass "wrong password: No permission., nothing written"
else
  fail "wrong password"; log_since "$before"
fi

# 4. A device that never answers: "No response." within about the duration.
# Picked by address: with no ONVIF answer and maybe no MacAddress scope, its MAC
# comes from the neighbour table, which devsim's shared interface makes common.
silent=$(pick "$work/first.json" --field ip fault=silent)
start=$(date +%s%N)
# Nothing could be read from it, so the mask and gateway are filled in as a user would.
out=$(drive setup --at "$silent" --credentials "$work/login" --duration 5000 "name=Anyone" \
      mask=255.255.0.0 gateway=10.77.0.1)
took=$(( ($(date +%s%N) - start) / 1000000 ))
echo "$out"
# The driver's own search comes first (about 3.3 s), then the setup's 5 s.
if grep -q "No response." <<< "$out" && grep -qE '\((4[5-9][0-9]{2}|5[0-9]{3}|6[0-4][0-9]{2}) ms\)' <<< "$out"; then
  pass "silent device: No response. after about the duration (whole run $took ms)"
else
  fail "silent device"
fi

# 5. Settings that would cut a device off: refused, nothing sent.
target=$(pick "$work/first.json" auth=both fault=none)
# (The whole table of such settings is in the unit tests; these go through the exports.)
for change in ip=0.0.0.0 ip=224.0.0.5 mask=255.0.255.0 gateway=10.77.201.9; do
  extra=name=x
  [ "$change" = gateway=10.77.201.9 ] && extra=ip=10.77.201.9
  before=$(mark)
  out=$(drive setup --mac "$target" --search-credentials "$work/login" --credentials "$work/login" \
        "$extra" "$change")
  if grep -q "code 4104:" <<< "$out" && [ "$(mark)" -eq "$before" ]; then
    pass "refused with nothing sent: $change $extra"
  else
    fail "not refused: $change $extra ($out)"
  fi
done

devsim_stop
[ $failures -eq 0 ] && echo "all library end-to-end checks passed" || echo "$failures checks failed"
[ $failures -eq 0 ]
