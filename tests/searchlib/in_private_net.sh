#!/bin/sh
# Runs a test program in a private network namespace of its own, with only a
# loopback interface: the library's sockets and the fake devices meet there
# and nothing reaches this machine's real interfaces. Without root (or
# without unshare) the program runs as it is and its network tests skip
# themselves, told so by SEARCHLIB_NO_PRIVATE_NET.
if [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
  exec unshare --net sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
SEARCHLIB_NO_PRIVATE_NET=1 exec "$@"
