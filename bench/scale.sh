#!/usr/bin/env bash
# Scale run: 10,000 simulated devices (half of each family) answer one probe,
# all at once (jitter 0) and spread over 200 ms. For each, the scanner's table
# (`brevik scan --stats`) against the devices simulated, the time from probe to
# last entry, and the same burst taken by a bare receive loop as the machine's
# limit. Runs entirely inside a private pair of network namespaces.
#
# Needs BIN_DIR with devsim, brevik and scale_bare_receive, and root.
# Without them it says why and exits 0, so that `./run bench` goes on.
set -u
BIN_DIR=${BIN_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}
DEVICES=${SCALE_DEVICES:-10000}
JITTERS=${SCALE_JITTERS:-"0 200"}
ROUNDS=${SCALE_ROUNDS:-3}
HALF=$((DEVICES / 2))

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for tool in devsim brevik scale_bare_receive; do
  if [ ! -x "$BIN_DIR/$tool" ]; then
    echo "scale: skipped, $BIN_DIR/$tool is not built"
    exit 0
  fi
done

source "$(dirname "$0")/../tools/netns/netns.sh"
netns_setup
case $? in
  0) ;;
  77) echo "scale: skipped, no network namespaces here"; exit 0 ;;
  *) echo "scale: could not set up the namespaces"; exit 1 ;;
esac

work=$NETNS_WORKDIR
failed=0
lost=""
summary=()

udp_drops() { netns_udp_drops "$1" | awk '{ print $1 }'; }

for jitter in $JITTERS; do
  echo "--- $DEVICES devices ($HALF + $((DEVICES - HALF))), jitter $jitter ms"
  args=(--family1 "$HALF" --family2 $((DEVICES - HALF)) --seed 5 --jitter-ms "$jitter")
  "$BIN_DIR/devsim" "${args[@]}" --list --json | grep '"mac"' | sort > "$work/simulated.macs"
  simulated=$(wc -l < "$work/simulated.macs")
  devsim_start "$BIN_DIR/devsim" "${args[@]}" || exit 1
  listen=$(awk -v j="$jitter" 'BEGIN { print (j / 1000) + 2 }')

  # Alternate the two receivers a few times: on a small machine one run is at
  # the mercy of the scheduler. The medians go in the summary.
  scan_times=(); bare_times=(); bare_count=0
  for round in $(seq "$ROUNDS"); do
    pc_before=$(udp_drops "$NETNS_PC"); dev_before=$(udp_drops "$NETNS_DEVICES")
    in_pc "$BIN_DIR/brevik" scan --json --stats --wait "$listen" > "$work/scan.json" 2> "$work/scan.err"
    pc_after=$(udp_drops "$NETNS_PC"); dev_after=$(udp_drops "$NETNS_DEVICES")
    grep '"mac"' "$work/scan.json" | sort -u > "$work/found.macs"
    found=$(wc -l < "$work/found.macs")
    missing=$(comm -23 "$work/simulated.macs" "$work/found.macs" | wc -l)
    extra=$(comm -13 "$work/simulated.macs" "$work/found.macs" | wc -l)
    scan_ms=$(sed -nE 's/.*probe to last entry: ([0-9.]+) ms.*/\1/p' "$work/scan.err")
    scan_times+=("${scan_ms:-0}")
    echo "brevik: $found of $simulated devices in the table ($missing missing, $extra unexpected), probe to last entry ${scan_ms:-?} ms;" \
         "receive-buffer drops: pc $((pc_after - pc_before)), devices $((dev_after - dev_before))"
    grep -v "probe to last entry" "$work/scan.err" | sed 's/^/        brevik: /'
    [ "$found" -eq "$simulated" ] && [ "$missing" -eq 0 ] || { failed=1; lost="$lost jitter-$jitter"; }

    sleep 0.3
    pc_before=$(udp_drops "$NETNS_PC")
    bare=$(in_pc "$BIN_DIR/scale_bare_receive" --netns "$NETNS_PC" --expect "$simulated" --quiet-ms 2000)
    pc_after=$(udp_drops "$NETNS_PC")
    bare_count=$(sed -nE 's/.*devices ([0-9]+),.*/\1/p' <<< "$bare")
    bare_ms=$(sed -nE 's/.*probe to last device ([0-9.]+) ms.*/\1/p' <<< "$bare")
    bare_times+=("${bare_ms:-0}")
    echo "$bare; receive-buffer drops: pc $((pc_after - pc_before))"
    sleep 0.3
  done
  devsim_stop

  scan_median=$(median "${scan_times[@]}")
  bare_median=$(median "${bare_times[@]}")
  ratio=$(awk -v a="$scan_median" -v b="$bare_median" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')
  echo "ratio brevik / bare (medians of $ROUNDS): $ratio"
  summary+=("jitter ${jitter} ms: brevik ${found}/${simulated} devices, probe to last entry ${scan_median} ms (runs: ${scan_times[*]}); bare loop ${bare_count}/${simulated} in ${bare_median} ms (runs: ${bare_times[*]}); ratio ${ratio}")
done

echo "--- scale summary"
printf '%s\n' "${summary[@]}"
if [ $failed -ne 0 ]; then
  echo "scale: devices were lost at:$lost"
  exit 1
fi
