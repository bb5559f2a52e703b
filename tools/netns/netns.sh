# Namespace harness: a private "pc" and "devices" network namespace joined by
# a veth pair, so that real broadcasts between a scanner and devsim never
# reach this machine's own interfaces. Source it from bash:
#
#   source netns.sh
#   netns_setup || exit $?        # 77 (skip) when namespaces cannot be made
#   devsim_start "$DEVSIM" --family1 3 ...
#   in_pc "$BREVIK" scan --json
#
# Teardown is automatic (EXIT, INT and TERM traps): devsim is stopped and both
# namespaces are deleted, which also deletes the veth pair. The veth pair is
# created inside the namespaces, so no interface ever appears on the host.
#
# An installer's laptop on two networks at once, with no gateway:
#
#   NETNS_PC_DEFAULT_ROUTE=no netns_setup || exit $?
#   netns_add_second_link || exit 1    # "devices2" behind veth-pc2, 10.78.0.0/16
#   devsim2_start "$DEVSIM" --subnet 10.78.0.0/16 ...

NETNS_SKIP=77
NETNS_PC_ADDRESS=10.77.0.1
NETNS_DEVICES_ADDRESS=10.77.0.2
NETNS_PREFIX=16
NETNS_PC2_ADDRESS=10.78.0.1
NETNS_DEVICES2_ADDRESS=10.78.0.2
# "no" leaves the pc namespace without a default route.
NETNS_PC_DEFAULT_ROUTE=${NETNS_PC_DEFAULT_ROUTE:-yes}

NETNS_PC=""
NETNS_DEVICES=""
NETNS_DEVICES2=""
NETNS_WORKDIR=""
DEVSIM_PID=""
DEVSIM_LOG=""
DEVSIM2_PID=""
DEVSIM2_LOG=""

netns_log() { printf '[netns] %s\n' "$*" >&2; }

netns_teardown() {
  local status=$?
  local pid
  for pid in "$DEVSIM_PID" "$DEVSIM2_PID"; do
    [ -n "$pid" ] || continue
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  DEVSIM_PID=""
  DEVSIM2_PID=""
  # Deleting a namespace ends the veth pair with it. Any process still in it
  # keeps it alive, so stop those first (only ours can be there).
  local ns
  for ns in "$NETNS_PC" "$NETNS_DEVICES" "$NETNS_DEVICES2"; do
    [ -n "$ns" ] || continue
    local pids
    pids=$(ip netns pids "$ns" 2>/dev/null)
    [ -n "$pids" ] && kill -KILL $pids 2>/dev/null
    ip netns delete "$ns" 2>/dev/null
  done
  NETNS_PC=""
  NETNS_DEVICES=""
  NETNS_DEVICES2=""
  [ -n "$NETNS_WORKDIR" ] && rm -rf "$NETNS_WORKDIR"
  NETNS_WORKDIR=""
  return $status
}

netns_on_signal() {
  netns_log "interrupted"
  exit 130
}

# Creates both namespaces; returns 77 with a message when that is not possible.
netns_setup() {
  if [ "$(id -u)" -ne 0 ]; then
    netns_log "SKIP: network namespaces need root (run the end-to-end tests as root, as CI does)"
    return $NETNS_SKIP
  fi
  if ! command -v ip >/dev/null 2>&1; then
    netns_log "SKIP: the ip command (iproute2) is not installed"
    return $NETNS_SKIP
  fi
  trap netns_teardown EXIT
  trap netns_on_signal INT TERM

  # Unique per run, so parallel runs never meet.
  local tag="$$-$RANDOM"
  NETNS_PC="brv-pc-$tag"
  NETNS_DEVICES="brv-dev-$tag"
  NETNS_WORKDIR=$(mktemp -d "${TMPDIR:-/tmp}/brv-e2e.XXXXXX")

  if ! ip netns add "$NETNS_PC" 2>"$NETNS_WORKDIR/err"; then
    netns_log "SKIP: cannot create a network namespace: $(cat "$NETNS_WORKDIR/err")"
    NETNS_PC=""
    return $NETNS_SKIP
  fi
  if ! ip netns add "$NETNS_DEVICES" 2>"$NETNS_WORKDIR/err"; then
    netns_log "SKIP: cannot create a second network namespace: $(cat "$NETNS_WORKDIR/err")"
    NETNS_DEVICES=""
    return $NETNS_SKIP
  fi
  # Both ends are made inside the namespaces; the host never sees them.
  if ! ip -n "$NETNS_PC" link add veth-pc type veth peer name veth-dev netns "$NETNS_DEVICES" \
        2>"$NETNS_WORKDIR/err"; then
    netns_log "SKIP: cannot create a veth pair: $(cat "$NETNS_WORKDIR/err")"
    return $NETNS_SKIP
  fi
  local ns dev address
  for ns in pc dev; do
    if [ $ns = pc ]; then ns=$NETNS_PC; dev=veth-pc; address=$NETNS_PC_ADDRESS
    else ns=$NETNS_DEVICES; dev=veth-dev; address=$NETNS_DEVICES_ADDRESS; fi
    ip -n "$ns" link set lo up || return 1
    ip -n "$ns" addr add "$address/$NETNS_PREFIX" dev "$dev" || return 1
    ip -n "$ns" link set "$dev" up || return 1
    # devsim's broadcasts to 255.255.255.255 need a route to leave by; the
    # veth is the only way out. The scanner names its interfaces and needs none.
    if [ $ns = "$NETNS_DEVICES" ] || [ "$NETNS_PC_DEFAULT_ROUTE" != no ]; then
      ip -n "$ns" route add default dev "$dev" || return 1
    fi
  done
  netns_log "namespaces $NETNS_PC ($NETNS_PC_ADDRESS) and $NETNS_DEVICES ($NETNS_DEVICES_ADDRESS) ready"
}

# A second devices namespace behind its own veth pair (veth-pc2 in pc).
netns_add_second_link() {
  NETNS_DEVICES2="brv-dev2-${NETNS_PC#brv-pc-}"
  ip netns add "$NETNS_DEVICES2" || { NETNS_DEVICES2=""; return 1; }
  ip -n "$NETNS_PC" link add veth-pc2 type veth peer name veth-dev2 netns "$NETNS_DEVICES2" || return 1
  ip -n "$NETNS_DEVICES2" link set lo up || return 1
  ip -n "$NETNS_PC" addr add "$NETNS_PC2_ADDRESS/$NETNS_PREFIX" dev veth-pc2 || return 1
  ip -n "$NETNS_DEVICES2" addr add "$NETNS_DEVICES2_ADDRESS/$NETNS_PREFIX" dev veth-dev2 || return 1
  ip -n "$NETNS_PC" link set veth-pc2 up || return 1
  ip -n "$NETNS_DEVICES2" link set veth-dev2 up || return 1
  ip -n "$NETNS_DEVICES2" route add default dev veth-dev2 || return 1
  netns_log "second link: $NETNS_DEVICES2 ($NETNS_DEVICES2_ADDRESS) behind veth-pc2 ($NETNS_PC2_ADDRESS)"
}

in_pc() { ip netns exec "$NETNS_PC" "$@"; }
in_devices() { ip netns exec "$NETNS_DEVICES" "$@"; }

# netns_start_devsim NAMESPACE PID_VARIABLE LOG_VARIABLE LOG_FILE WHAT DEVSIM
# [args...]: runs devsim in NAMESPACE with its standard error in
# $NETNS_WORKDIR/LOG_FILE and waits (up to 10 s) for its ready line. Sets the
# two variables named; the PID one is emptied again when devsim exits at once.
netns_start_devsim() {
  local namespace=$1 what=$5 devsim=$6
  local -n started_pid=$2 started_log=$3
  started_log="$NETNS_WORKDIR/$4"
  shift 6
  # Not through in_devices: a function would run in a subshell, and $! would
  # be that shell rather than devsim. `ip netns exec` execs devsim itself.
  ip netns exec "$namespace" "$devsim" "$@" 2>"$started_log" &
  started_pid=$!
  local tries=0
  until grep -q "devsim: listening" "$started_log" 2>/dev/null; do
    if ! kill -0 "$started_pid" 2>/dev/null; then
      netns_log "$what did not start:"; cat "$started_log" >&2
      started_pid=""
      return 1
    fi
    tries=$((tries + 1))
    if [ $tries -gt 200 ]; then netns_log "$what not ready after 10 s"; return 1; fi
    sleep 0.05
  done
}

# devsim_start DEVSIM [args...]: runs devsim in "devices" and waits (up to
# 10 s) for its ready line. Its standard error goes to $DEVSIM_LOG.
devsim_start() {
  netns_start_devsim "$NETNS_DEVICES" DEVSIM_PID DEVSIM_LOG devsim.log devsim "$@"
}

# devsim2_start DEVSIM [args...]: the same in the second devices namespace;
# its standard error goes to $DEVSIM2_LOG.
devsim2_start() {
  netns_start_devsim "$NETNS_DEVICES2" DEVSIM2_PID DEVSIM2_LOG devsim2.log \
    "devsim (second link)" "$@"
}

# devsim_stop: SIGTERM, wait, and show its closing line.
devsim_stop() {
  [ -n "$DEVSIM_PID" ] || return 0
  kill -TERM "$DEVSIM_PID" 2>/dev/null
  wait "$DEVSIM_PID" 2>/dev/null
  DEVSIM_PID=""
  grep "devsim: stopped" "$DEVSIM_LOG" >&2 || true
}

# Kernel counters of dropped datagrams in a namespace: "RcvbufErrors InErrors".
netns_udp_drops() {
  ip netns exec "$1" awk '/^Udp:/ { if (!h) { for (i = 1; i <= NF; i++) n[$i] = i; h = 1 } else print $n["RcvbufErrors"], $n["InErrors"] }' /proc/net/snmp
}
