#!/bin/sh
# Runs a test program in a private network namespace of its own, with a
# loopback interface and a veth link holding 10.77.0.1/24 and 10.77.0.2/24
# (the library sends no login to loopback, so the fake devices live on the
# link): the library's sockets and the fake devices meet there and nothing
# reaches this machine's real interfaces. Without root (or
# without unshare) the program runs as it is and its network tests skip
# themselves, told so by SEARCHLIB_NO_PRIVATE_NET.
if [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
  exec unshare --net sh -c 'ip link set lo up &&
    ip link add kv0 type veth peer name kv1 &&
    ip addr add 10.77.0.1/24 dev kv0 && ip addr add 10.77.0.2/24 dev kv0 &&
    ip link set kv1 up && ip link set kv0 up && exec "$@"' sh "$@"
fi
SEARCHLIB_NO_PRIVATE_NET=1 exec "$@"
