#!/usr/bin/env bash
# libKovra's search against 10 to 10,000 devsim ONVIF cameras in a private
# pair of namespaces, side by side with the ONVIF clients people use today:
# npm `onvif` and `node-onvif` discovery and Debian's `onvif-util -a`.
#
# For libKovra: the time from IPT_Search to SearchDone (8 s duration), how many
# devices came back, whether every record is complete and exact (checked
# against devsim's own list), and the driver's peak RSS and CPU time. For the
# peers: how many they found, when the last answer came, and when their
# discovery returned. Peers only discover; libKovra also reads every device's
# details (with the login) inside its time.
#
# Beside libKovra in every row, npm `onvif` reads full records as its users
# would (bench/onvif_records.js): found, complete, when the last record was
# done, peak RSS and CPU. Every line carries the load average, since the
# machine may be shared.
#
# Two more rows: one camera beside a flood of 70,000 Hellos with new
# endpoints in 7 s (the camera must be listed and the duration kept), and
# 1,000 cameras that answer each SOAP call in 50 to 300 ms (devsim's
# --onvif-answer-ms; the row says so and is skipped while devsim lacks it).
#
# The kernel's neighbour table is shared by every namespace and holds 1,024
# entries by default: a PC that talks to 10,000 cameras needs one per
# camera, and past the limit its requests (and the rows after it) fail in
# the kernel, not in the client. For the run the limits are raised to fit
# the largest row (KOVRA_SCALE_NEIGHBOURS=keep leaves them), and put back at
# the end; each row starts with the namespaces' tables flushed.
#
# Needs BIN_DIR with devsim and kovra_library_driver, BIN_DIR/../lib/libKovra.so,
# node and root; without them it says why and exits 0.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
BIN_DIR=${BIN_DIR:-$HERE/../build/bin}
LIB=${KOVRA_LIB:-$BIN_DIR/../lib/libKovra.so}
SIZES=${KOVRA_SCALE_SIZES-"10 100 1000 5000 10000"}
# Which of the two extra rows run: "flood slow" (both) by default.
EXTRA=${KOVRA_SCALE_EXTRA-"flood slow"}
DURATION=${KOVRA_SCALE_DURATION:-8000}
# Rows up to this many cameras fail unless every record is complete.
COMPLETE_UP_TO=${KOVRA_SCALE_COMPLETE_UP_TO:-1000}
NPM_CACHE=${ONVIF_NPM_CACHE:-$BIN_DIR/../npm-onvif-clients}
NEIGHBOURS=${KOVRA_SCALE_NEIGHBOURS:-raise}

for tool in devsim kovra_library_driver; do
  [ -x "$BIN_DIR/$tool" ] || { echo "kovra scale: skipped, $BIN_DIR/$tool is not built"; exit 0; }
done
[ -f "$LIB" ] || { echo "kovra scale: skipped, $LIB is not built"; exit 0; }
# KOVRA_SCALE_PEERS=0: libKovra alone (sanitizer trees, quick checks).
peers=${KOVRA_SCALE_PEERS:-1}
if [ "$peers" = 0 ]; then
  :
elif ! command -v node >/dev/null || ! bash "$HERE/../tools/onvif-clients/npm_clients.sh" "$NPM_CACHE"; then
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
load() { echo "load $(cut -d' ' -f1-3 /proc/loadavg)"; }

neigh_sysctl=/proc/sys/net/ipv4/neigh/default
if [ "$NEIGHBOURS" = raise ] && [ -w "$neigh_sysctl/gc_thresh3" ]; then
  largest=1000
  for n in $SIZES; do [ "$n" -gt "$largest" ] && largest=$n; done
  saved_neighbours=$(cat "$neigh_sysctl"/gc_thresh{1,2,3})
  restore_neighbours() {
    local values=($saved_neighbours)
    echo "${values[2]}" > "$neigh_sysctl/gc_thresh3"
    echo "${values[1]}" > "$neigh_sysctl/gc_thresh2"
    echo "${values[0]}" > "$neigh_sysctl/gc_thresh1"
  }
  trap 'restore_neighbours; netns_teardown' EXIT
  want=$((4 * largest))
  [ "$want" -gt "$(cat "$neigh_sysctl/gc_thresh3")" ] && {
    echo "$want" > "$neigh_sysctl/gc_thresh3"
    echo "$((2 * largest))" > "$neigh_sysctl/gc_thresh2"
    echo "kovra scale: neighbour table limits raised for the run (gc_thresh2 $((2 * largest)), gc_thresh3 $want; were $(echo $saved_neighbours))"
  }
fi

# Waits until the first and the last camera of LIST (devsim --list --json)
# take a TCP connection from the PC: their addresses are up and reachable.
# Then the start-up Hellos, sent within --discovery-delay-ms, are over too.
cameras_ready() {
  local list=$1 targets target tries
  targets=$(python3 -c '
import json, sys
cams = [c for c in json.load(open(sys.argv[1])) if "http_port" in c]
for c in (cams[:1] + cams[-1:]) if cams else []:
    print(c["ip"], c["http_port"])' "$list")
  [ -n "$targets" ] || return 0
  local t0
  t0=$(date +%s%N)
  while read -r address port; do
    tries=0
    until in_pc timeout 1 bash -c "exec 3<>/dev/tcp/$address/$port" 2>/dev/null; do
      tries=$((tries + 1))
      if [ $tries -gt 300 ]; then echo "kovra scale: $address:$port not reachable after 30 s"; return 1; fi
      sleep 0.1
    done
  done <<< "$targets"
  sleep 0.4
  echo "(cameras reachable after $(ms "$t0") ms)" >&2
}
# A row's tables start empty: what earlier rows left must not fill them.
flush_neighbours() {
  ip -n "$NETNS_PC" neigh flush all 2>/dev/null
  ip -n "$NETNS_DEVICES" neigh flush all 2>/dev/null
  [ -n "${NETNS_DEVICES2:-}" ] && ip -n "$NETNS_DEVICES2" neigh flush all 2>/dev/null
  return 0
}
# npm onvif's full records beside libKovra: found, complete, the last record,
# peak RSS and CPU; the figures go to npm_found, npm_complete and npm_last_ms.
# WHEN (during or after the probe) as onvif_records.js takes it.
npm_records_row() {
  local label=$1 when=${2:-during} out json rss cpu
  npm_found=""; npm_complete=""; npm_last_ms=""
  out=$(measured ip netns exec "$NETNS_PC" timeout 180 node "$HERE/onvif_records.js" 3000 admin admin "$when")
  json=$(grep -E '^\{' <<< "$out" | tail -1)
  read -r rss cpu <<< "$(sed -nE 's/^usage: ([0-9]+) ([0-9.]+)$/\1 \2/p' <<< "$out")"
  if [ -z "$json" ]; then
    echo "[$label] npm onvif full records: no result ($(tail -1 <<< "$out")), $(load)"
    return
  fi
  read -r npm_found npm_complete npm_last_ms returned faults <<< "$(python3 -c '
import json, sys
r = json.loads(sys.argv[1])
top = sorted(r.get("faults", {}).items(), key=lambda kv: -kv[1])[:2]
print(r["found"], r["complete"], r["last_record_ms"], r["returned_ms"],
      "; ".join(f"{v}x {k}" for k, v in top) or "none")' "$json")"
  echo "[$label] npm onvif full records (read $when the probe): ${npm_found} found, ${npm_complete} complete, last record after ${npm_last_ms} ms (returned after ${returned} ms), peak RSS ${rss:-?} kB, CPU ${cpu:-?} s, $(load); faults: ${faults}"
}
# The two side by side: complete records and when the last was done.
compare_row() {
  local label=$1 expected=$2
  [ -n "$npm_complete" ] || return 0
  local ratio=-
  [ -n "$kovra_took" ] && [ "${npm_last_ms:-0}" -gt 0 ] &&
    ratio=$(python3 -c "print(f'{$kovra_took / $npm_last_ms:.2f}')")
  echo "[$label] libKovra vs npm onvif: complete ${kovra_complete_count:-?} vs ${npm_complete} of $expected, SearchDone ${kovra_took:-?} ms vs last record ${npm_last_ms} ms (ratio $ratio)"
}
# Runs a command and prints its output, then "usage: RSS_KB CPU_S" of it.
measured() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys
result = subprocess.run(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
print(result.stdout, end='')
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"usage: {usage.ru_maxrss} {usage.ru_utime + usage.ru_stime:.2f}")
PY
}
# One libKovra row: found, complete, SearchDone, peak RSS, CPU, within the duration.
kovra_row() {
  local label=$1 expected=$2; shift 2
  local out took found verdict rss cpu
  out=$(measured ip netns exec "$NETNS_PC" "$BIN_DIR/kovra_library_driver" "$LIB" search \
          --duration "$DURATION" "$@" --expect "$expected" 2>&1)
  took=$(sed -nE 's/^search: ([0-9]+) devices in ([0-9]+) ms$/\2/p' <<< "$out")
  found=$(sed -nE 's/^search: ([0-9]+) devices in.*/\1/p' <<< "$out")
  verdict=$(grep -E '^(same|DIFFERENT):' <<< "$out")
  read -r rss cpu <<< "$(sed -nE 's/^usage: ([0-9]+) ([0-9.]+)$/\1 \2/p' <<< "$out")"
  local kept=yes
  [ -n "$took" ] && [ "$took" -le $((DURATION + 100)) ] || kept=NO
  # With others heard beside (a flood), the expected devices must all be
  # there, complete and exact; the others are counted, not judged.
  local complete
  if [ "${verdict%%:*}" = same ] ||
     { [ "$label" != "${label/Hellos/}" ] && ! grep -qE '^(missing|expected)' <<< "$out"; }; then
    complete=yes
  else
    complete="NO (${verdict:0:200})"
    # Every record must be complete up to COMPLETE_UP_TO cameras. Above that,
    # on a small machine that also plays every camera, how many are complete
    # is measured, not required: the row must still keep the duration.
    local cameras=${label%% *}
    if [[ $cameras =~ ^[0-9]+$ ]] && [ "$cameras" -gt "$COMPLETE_UP_TO" ]; then
      complete="$complete, measured only above $COMPLETE_UP_TO cameras"
    else
      status=1
    fi
  fi
  [ $kept = yes ] || status=1
  kovra_took=$took
  kovra_complete_count=$([ "$complete" = yes ] && echo "${found:-0}" || echo "not all")
  echo "[$label] libKovra: ${found:-0} found, complete records $complete, SearchDone after ${took:-?} ms (duration kept: $kept), peak RSS ${rss:-?} kB, CPU ${cpu:-?} s, $(load)"
  [ -n "$found" ] || { echo "$out" | tail -5; status=1; }
  # A sanitizer tree's reports (ASan, UBSan, TSan) fail the row.
  if grep -qE 'Sanitizer|runtime error:' <<< "$out"; then
    grep -E 'Sanitizer|runtime error:' <<< "$out" | head -5
    status=1
  fi
}

for n in $SIZES; do
  args=(--family1 0 --family2 0 --onvif "$n" --seed 9 --discovery-delay-ms 300)
  "$BIN_DIR/devsim" "${args[@]}" --list --json > "$work/expected.json" || exit 1
  flush_neighbours
  devsim_start "$BIN_DIR/devsim" "${args[@]}" --interface veth-dev || exit 1
  cameras_ready "$work/expected.json" || { status=1; devsim_stop; continue; }

  kovra_row "$n devices" "$work/expected.json" --credentials "$work/login"

  if [ $peers -eq 1 ]; then
    npm_records_row "$n devices"
    compare_row "$n devices" "$n"
    t0=$(date +%s%N)
    result=$(in_pc node "$HERE/onvif_discover.js" 3000)
    echo "[$n devices] npm onvif (one probe, 3 s): $result, returned after $(ms "$t0") ms"
    t0=$(date +%s%N)
    result=$(in_pc node "$HERE/node_onvif_discover.js")
    echo "[$n devices] node-onvif: $result, returned after $(ms "$t0") ms"
  fi
  if [ $peers -eq 1 ] && command -v onvif-util >/dev/null; then
    t0=$(date +%s%N)
    listing=$(in_pc timeout 120 onvif-util -a 2>&1)
    code=$?
    listed=$(sed -nE 's/^Found ([0-9]+) cameras.*/\1/p' <<< "$listing")
    echo "[$n devices] onvif-util -a: ${listed:-no} cameras reported, returned after $(ms "$t0") ms (exit $code)"
  fi
  devsim_stop
done

if [ "$EXTRA" != "${EXTRA/flood/}" ]; then
# One camera beside a flood of Hellos with new endpoints. The flood comes
# over a second link, so that it floods the search and not devsim itself.
args=(--family1 0 --family2 0 --onvif 1 --seed 9 --discovery-delay-ms 300)
"$BIN_DIR/devsim" "${args[@]}" --list --json > "$work/expected.json" || exit 1
flush_neighbours
devsim_start "$BIN_DIR/devsim" "${args[@]}" --interface veth-dev || exit 1
[ -n "${NETNS_DEVICES2:-}" ] || netns_add_second_link || { echo "kovra scale: no second link"; exit 1; }
cameras_ready "$work/expected.json" || status=1
ip netns exec "$NETNS_DEVICES2" python3 "$HERE/kovra_hello_flood.py" "$NETNS_DEVICES2_ADDRESS" \
  70000 7 > "$work/flood.txt" &
flood=$!
sleep 0.5
kovra_row "1 camera + 70,000 Hellos in 7 s" "$work/expected.json" --credentials "$work/login"
wait $flood
cat "$work/flood.txt"
devsim_stop
fi

# 1,000 cameras that answer each call in 50 to 300 ms, one call at a time.
# Connections seen per camera address: every TCP socket between the PC and
# a camera still known to either side (open or in TIME-WAIT) just after the
# search, each counted once. Those already there before it (earlier rows'
# TIME-WAIT, at the same camera addresses) are left out.
tcp_pairs() {
  { ip netns exec "$NETNS_PC" ss -Htan | awk '{ print $5, $4 }'
    ip netns exec "$NETNS_DEVICES" ss -Htan | awk '$1 != "LISTEN" { print $4, $5 }'; } | sort -u
}
connections_per_camera() {
  tcp_pairs | comm -13 "$work/pairs-before" - |
    awk '{ split($1, part, ":"); n[part[1]]++ }
      END { for (h in n) { c[n[h]]++; total++ } for (k in c) printf "%d with %d; ", c[k], k; printf "%d cameras\n", total }'
}
if [ "$EXTRA" = "${EXTRA/slow/}" ]; then
  :
elif "$BIN_DIR/devsim" --help 2>&1 | grep -q -- --onvif-answer-ms; then
  args=(--family1 0 --family2 0 --onvif 1000 --seed 9 --discovery-delay-ms 300 --onvif-answer-ms 50-300)
  "$BIN_DIR/devsim" "${args[@]}" --list --json > "$work/expected.json" || exit 1
  flush_neighbours
  devsim_start "$BIN_DIR/devsim" "${args[@]}" --interface veth-dev || exit 1
  cameras_ready "$work/expected.json" || status=1
  tcp_pairs > "$work/pairs-before"
  kovra_row "1000 slow cameras (50-300 ms)" "$work/expected.json" --credentials "$work/login"
  echo "[1000 slow cameras] libKovra's connections per camera: $(connections_per_camera)"
  if [ $peers -eq 1 ]; then
    sleep 1
    # npm onvif connects each camera first (GetSystemDateAndTime, GetServices,
    # GetProfiles, GetVideoSources), then the seven reads: eleven calls to
    # libKovra's seven, each answered in 50 to 300 ms.
    npm_records_row "1000 slow cameras"
    compare_row "1000 slow cameras" 1000
    sleep 1
    npm_records_row "1000 slow cameras" after
    compare_row "1000 slow cameras" 1000
  fi
  devsim_stop
else
  echo "[1000 slow cameras (50-300 ms)] not run: this devsim has no --onvif-answer-ms yet"
fi
exit $status
