# A second adapter for the "pc" namespace of netns.sh: a third namespace on
# 10.78/16 joined to "pc" by its own veth pair, as a PC with two adapters.
# Source it after netns_setup:
#
#   second_adapter_setup || exit 1
#   second_devsim_start "$DEVSIM" --subnet 10.78.0.0/16 ...   # on veth-dev2
#
# Its teardown runs before netns.sh's own on EXIT.

SECOND_NS="brv-dev2-$$-$RANDOM"
SECOND_PID=""
SECOND_LOG=""

second_adapter_teardown() {
  local status=$?
  [ -n "$SECOND_PID" ] && { kill -TERM "$SECOND_PID" 2>/dev/null; wait "$SECOND_PID" 2>/dev/null; }
  SECOND_PID=""
  ip netns pids "$SECOND_NS" 2>/dev/null | xargs -r kill -KILL 2>/dev/null
  ip netns delete "$SECOND_NS" 2>/dev/null
  (exit $status)
  netns_teardown
}

second_adapter_setup() {
  trap second_adapter_teardown EXIT
  ip netns add "$SECOND_NS" || return 1
  ip -n "$NETNS_PC" link add veth-pc2 type veth peer name veth-dev2 netns "$SECOND_NS" || return 1
  ip -n "$NETNS_PC" addr add 10.78.0.1/16 dev veth-pc2 && ip -n "$NETNS_PC" link set veth-pc2 up || return 1
  ip -n "$SECOND_NS" link set lo up && ip -n "$SECOND_NS" addr add 10.78.0.2/16 dev veth-dev2 &&
    ip -n "$SECOND_NS" link set veth-dev2 up
}

# second_devsim_start DEVSIM [args...]: devsim in the third namespace, on
# veth-dev2; waits up to 10 s for its ready line (its stderr: $SECOND_LOG).
second_devsim_start() {
  local devsim=$1; shift
  SECOND_LOG="$NETNS_WORKDIR/devsim2.log"
  ip netns exec "$SECOND_NS" "$devsim" "$@" --interface veth-dev2 2> "$SECOND_LOG" &
  SECOND_PID=$!
  local _
  for _ in $(seq 200); do grep -q "devsim: listening" "$SECOND_LOG" 2>/dev/null && return 0; sleep 0.05; done
  echo "second devsim did not start:" >&2; cat "$SECOND_LOG" >&2
  return 1
}
