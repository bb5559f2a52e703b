#!/usr/bin/env bash
# End to end: the real kovra binary, linked at load time to libKovra.so and
# pointed at the scripted stand-in by LD_LIBRARY_PATH, searches, lists in
# model order (table, JSON, CSV), and sets up one device by MAC; the call log
# shows exactly what the library was handed. No network is involved.
# Usage: kovra_cli.sh KOVRA TESTLIB_DIR
set -u
KOVRA=$1 TESTLIB=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
run() { LD_LIBRARY_PATH="$TESTLIB" KOVRA_SCRIPT="$WORK/script" KOVRA_CALL_LOG="$WORK/calls" "$KOVRA" "$@"; }

# Three devices; the library's order is not the model order.
cat > "$WORK/script" <<'SCRIPT'
search mode=thread delay_ms=30
record name=Door location=Gate fw=v2.0a model=ZX ip=10.0.0.9 mac=00:1a:2b:3c:4d:09 http=80 rtsp=554
record name=Caf\xc3\xa9 location=Hall fw=v1.0 model=AB ip=10.0.0.10 mac=00:1a:2b:3c:4d:10 http=8080 rtsp=8554
record name=Yard location=Out fw=v3 model=MM ip=10.0.0.11 mac=00:1a:2b:3c:4d:11 http=81 rtsp=555 mask=255.255.255.0 gateway=10.0.0.1 dns1=10.0.0.2
setup code=0 mode=thread delay_ms=30
SCRIPT

# Confirm the binary really resolved libKovra from the test folder.
LD_LIBRARY_PATH="$TESTLIB" ldd "$KOVRA" | grep -q "$TESTLIB/libKovra.so" || fail "libKovra.so not taken from $TESTLIB"
# kovra must take nothing but the library's entry points from libKovra.so, or
# it would not start with another maker's library (or ours instead of the stand-in).
if nm -D --undefined-only "$KOVRA" | grep -qE ' _ZN(5kovra|6common|6finder)'; then
  fail "kovra resolves its own code from libKovra.so"
fi

out=$(run search 2> "$WORK/err") || fail "search exit $?"
expected="Device Name  Device Location  IP Address  MAC Address        F/W Version
Café         Hall             10.0.0.10   00-1A-2B-3C-4D-10  V1.0
Yard         Out              10.0.0.11   00-1A-2B-3C-4D-11  V3
Door         Gate             10.0.0.9    00-1A-2B-3C-4D-09  V2.0A
3 devices"
[ "$out" = "$expected" ] || fail "table:
$out"
# Two of them did not show their settings without a login.
[ "$(cat "$WORK/err")" = "2 devices of 3 did not show their network settings without a login; give --user and --password-file to read them." ] \
  || fail "unread note: $(cat "$WORK/err")"

json=$(run search --json --duration 2500) || fail "search --json exit $?"
first=$(printf '%s' "$json" | sed -n 3p)
[ "$first" = '    "name": "Café",' ] || fail "json first key: $first"
keys=$(printf '%s\n' "$json" | sed -n 's/^    "\([a-z_]*\)".*/\1/p' | head -11 | tr '\n' ' ')
[ "$keys" = "name location ip mac mask gateway dns http_port rtsp_port firmware model " ] || fail "json keys: $keys"
grep -q '"mac": "00:1a:2b:3c:4d:09"' <<< "$json" || fail "json mac"
grep -q '"http_port": 8080,' <<< "$json" || fail "json port as number"
# What a device did not show is null, never 0.0.0.0.
[ "$(grep -c '"mask": null,' <<< "$json")" = 2 ] || fail "json unread masks: $json"
grep -q '"mask": "255.255.255.0",' <<< "$json" || fail "json read mask"
grep -q 'IPT_SetDruation 2500' "$WORK/calls" || fail "duration not handed over"

csv=$(run search --csv | tr -d '\r') || fail "search --csv exit $?"
[ "$(sed -n 1p <<< "$csv")" = "name,location,ip,mac,mask,gateway,dns,http_port,rtsp_port,firmware,model" ] || fail "csv header"
[ "$(sed -n 4p <<< "$csv")" = "Door,Gate,10.0.0.9,00:1a:2b:3c:4d:09,,,,80,554,v2.0a,ZX" ] || fail "csv row: $(sed -n 4p <<< "$csv")"

# Setup: new name, ports and gateway over the device's current values.
: > "$WORK/calls"
printf 'pa55word\n' > "$WORK/pw"
out=$(run setup 00-1A-2B-3C-4D-11 --user admin --password-file "$WORK/pw" --name Porch \
      --http-port 8081 --gateway 10.0.0.1 --ip 10.0.0.21) || fail "setup exit $? ($out)"
[ "$out" = "Success, device restarted." ] || fail "setup said: $out"
grep -q "pa55word" <<< "$out" && fail "password printed"
calls=$(cut -c1-20 "$WORK/calls" | tr '\n' '|')
[ "$calls" = "IPT_SetCredentials a|IPT_SetDruation 8000|IPT_Search|IPT_SetDruation 2000|IPT_Setup 001a2b3c4d|IPT_Destory|" ] || fail "calls: $calls"
hex=$(sed -n 's/^IPT_Setup //p' "$WORK/calls")
[ ${#hex} -eq 516 ] || fail "record is ${#hex} hex digits"
field() { echo "${hex:$(($1 * 2)):$(($2 * 2))}"; }
[ "$(field 0 6)" = "001a2b3c4d11" ] || fail "mac $(field 0 6)"
[ "$(field 6 4)" = "0a000015" ] || fail "ip $(field 6 4)"
[ "$(field 14 4)" = "0a000001" ] || fail "gateway $(field 14 4)"
[ "$(field 26 4)" = "911f0000" ] || fail "http port $(field 26 4)"
[ "$(field 30 4)" = "2b020000" ] || fail "rtsp port kept $(field 30 4)"
[ "$(field 34 6)" = "506f72636800" ] || fail "name $(field 34 6)"
[ "$(field 162 6)" = "61646d696e00" ] || fail "user $(field 162 6)"
[ "$(field 210 9)" = "70613535776f726400" ] || fail "password bytes $(field 210 9)"

# Validation and no match: the dialog's texts, exit 1, nothing sent.
: > "$WORK/calls"
out=$(run setup 001a2b3c4d11 --user admin --password-file "$WORK/pw" --http-port 554 --rtsp-port 554)
[ $? -eq 1 ] && [ "$out" = "Duplicate ports " ] || fail "duplicate ports: '$out'"
grep -q IPT_Setup "$WORK/calls" && fail "setup sent after a failed check"
out=$(printf 'pw\n' | run setup aa:bb:cc:dd:ee:ff --user admin --password-file - --name X)
[ $? -eq 1 ] && [ "$out" = "No device with MAC aa:bb:cc:dd:ee:ff was found." ] || fail "no match: '$out'"
run search --user admin > /dev/null 2>&1
[ $? -eq 2 ] || fail "--user without --password-file is not bad usage"

# Refused before anything reaches the device: the option and the reason on
# standard error, exit 1 (2 for bad usage), and no IPT_Setup in the log.
: > "$WORK/pw-empty"
refused() {  # EXIT EXPECTED-STDERR-START ARGS...
  local want=$1 start=$2; shift 2
  : > "$WORK/calls"
  run setup 00:1a:2b:3c:4d:11 --user admin "$@" > "$WORK/out" 2> "$WORK/err"
  local got=$?
  [ $got -eq "$want" ] || fail "$*: exit $got, not $want ($(cat "$WORK/err"))"
  case "$(cat "$WORK/err")" in "$start"*) ;; *) fail "$*: said '$(cat "$WORK/err")'" ;; esac
  grep -q IPT_Setup "$WORK/calls" && fail "$*: sent"
  return 0
}
refused 1 "--ip: 127.0.0.5 is a loopback address" --password-file "$WORK/pw" --ip 127.0.0.5
refused 1 "--ip: 10.0.0.255 is the broadcast address" --password-file "$WORK/pw" --ip 10.0.0.255
refused 1 "--mask: 255.255.255.254 (/31)" --password-file "$WORK/pw" --mask 255.255.255.254
refused 1 "--gateway: 192.168.9.1 is outside" --password-file "$WORK/pw" --gateway 192.168.9.1
refused 1 "--ip: 10.0.0.9 is the address of" --password-file "$WORK/pw" --ip 10.0.0.9
refused 1 "--http-port: '8081abc' is not a whole decimal number" --password-file "$WORK/pw" --http-port 8081abc
refused 1 "--name: the text holds a control character" --password-file "$WORK/pw" --name "$(printf 'a\tb')"
refused 2 "No change:" --password-file "$WORK/pw" --name Yard
refused 2 "kovra setup: give at least one setting" --password-file "$WORK/pw"
refused 2 "kovra: --password-file: '$WORK' is not a regular file" --password-file "$WORK" --name X
refused 2 "kovra: --password-file: '$WORK/pw-empty' is empty" --password-file "$WORK/pw-empty" --name X
# A gateway outside the subnet goes with --yes.
: > "$WORK/calls"
run setup 00:1a:2b:3c:4d:11 --user admin --password-file "$WORK/pw" --gateway 192.168.9.1 --yes > /dev/null 2>&1 \
  || fail "--yes did not send"
grep -q IPT_Setup "$WORK/calls" || fail "--yes: nothing sent"

# --trace names the library's trace file before its first call.
rm -f "$WORK/trace"
run search --trace "$WORK/trace" > /dev/null 2>&1 || fail "search --trace exit $?"
[ "$(head -n 1 "$WORK/trace" 2>/dev/null)" = "IPT_SetDruation 8000" ] || fail "trace: $(cat "$WORK/trace" 2>&1)"

# Ctrl-C while the device is written: kovra waits for the write and says what it sent.
cat > "$WORK/slow" <<'SCRIPT'
search mode=thread
record name=Yard location=Out fw=v3 model=MM ip=10.0.0.11 mac=00:1a:2b:3c:4d:11 http=81 rtsp=555 mask=255.255.255.0 gateway=10.0.0.1
setup code=0 mode=thread delay_ms=1500
SCRIPT
LD_LIBRARY_PATH="$TESTLIB" KOVRA_SCRIPT="$WORK/slow" "$KOVRA" setup 00:1a:2b:3c:4d:11 --user admin \
  --password-file "$WORK/pw" --name Porch > "$WORK/out" 2> "$WORK/err" &
pid=$!
sleep 0.7
kill -INT $pid
wait $pid || fail "interrupted setup exit $? ($(cat "$WORK/err"))"
[ "$(cat "$WORK/out")" = "Success, device restarted." ] || fail "interrupted setup said: $(cat "$WORK/out")"
grep -q "waiting for it to finish" "$WORK/err" || fail "no word on the wait: $(cat "$WORK/err")"
grep -q "^  name: Yard -> Porch$" "$WORK/err" || fail "no word on what was sent: $(cat "$WORK/err")"

# Two devices that report one MAC: refused naming both; --current-ip chooses.
cat > "$WORK/twins" <<'SCRIPT'
search mode=thread
record name=Ch1 model=ENC ip=10.0.0.31 mac=00:1a:2b:3c:4d:31 http=80 rtsp=554 mask=255.255.255.0 gateway=10.0.0.1
record name=Ch2 model=ENC ip=10.0.0.32 mac=00:1a:2b:3c:4d:31 http=80 rtsp=554 mask=255.255.255.0 gateway=10.0.0.1
SCRIPT
twins() { LD_LIBRARY_PATH="$TESTLIB" KOVRA_SCRIPT="$WORK/twins" KOVRA_CALL_LOG="$WORK/calls" "$KOVRA" setup 00:1a:2b:3c:4d:31 --user admin --password-file "$WORK/pw" --name Gate "$@"; }
: > "$WORK/calls"
err=$(twins 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "shared MAC not refused"
[ "$err" = 'Several devices answer with MAC 00:1a:2b:3c:4d:31: 10.0.0.31 "Ch1", 10.0.0.32 "Ch2". Give --current-ip ADDRESS to say which one to change; nothing sent.' ] || fail "shared MAC said: $err"
grep -q IPT_Setup "$WORK/calls" && fail "shared MAC: sent"
twins --current-ip 10.0.0.32 > /dev/null 2>&1 || fail "--current-ip did not choose"
hex=$(sed -n 's/^IPT_Setup //p' "$WORK/calls")
[ "${hex:12:8}" = "0a000020" ] || fail "--current-ip chose ${hex:12:8}"

# A library whose search does not start.
printf 'search start=3\n' > "$WORK/script"
err=$(run search 2>&1 >/dev/null)
[ $? -eq 1 ] && [ "$err" = "Socket initial error, please close previous version tool and restart." ] || fail "not started: '$err'"
echo "kovra command line: all checks passed"
