#!/usr/bin/env bash
# Demo: a few simulated devices of each family (and one faulty one) in a
# private "devices" namespace, and brevik in a private "pc" namespace; then
# kovra beside it. With a display both dialogs open; without one, a headless
# brevik scan, a kovra search and one kovra setup. kovra runs against the
# scripted stand-in for its search library until the ONVIF library exists.
# Usage: BIN_DIR=build/bin bash tests/e2e/demo.sh
set -u
BIN_DIR=${BIN_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build/bin}
for tool in devsim brevik kovra; do
  if [ ! -x "$BIN_DIR/$tool" ]; then echo "demo: $BIN_DIR/$tool is not built"; exit 1; fi
done

source "$(dirname "$0")/../../tools/netns/netns.sh"
netns_setup
case $? in
  0) ;;
  77) echo "demo: needs root for its private network namespaces"; exit 0 ;;
  *) echo "demo: could not set up the namespaces"; exit 1 ;;
esac

# kovra's search library: our ONVIF libKovra when it is built (then devsim also
# plays ONVIF cameras, admin / admin), otherwise the scripted stand-in from the
# test build.
LIBDIR=${KOVRA_LIB_DIR:-$BIN_DIR/../lib}
TESTLIB=${TESTLIB_DIR:-$BIN_DIR/../testlib}
DEVICES=(--family1 4 --family2 4 --bad-magic 1 --seed 3)
if [ -e "$LIBDIR/libKovra.so" ]; then
  LIBRARY="ONVIF search library, devsim's ONVIF cameras"
  DEVICES+=(--onvif 4)
  KOVRA=(env LD_LIBRARY_PATH="$LIBDIR" KOVRA_INSTANCE_NAME="KovraDemo-$$" "$BIN_DIR/kovra")
  SETUP_VALUES=(--name "Demo Cam")
elif [ -e "$TESTLIB/libKovra.so" ]; then
  LIBRARY="scripted search library"
  KOVRA=(env LD_LIBRARY_PATH="$TESTLIB" KOVRA_SCRIPT="$(cd "$(dirname "$0")" && pwd)/data/kovra_demo.script"
         KOVRA_INSTANCE_NAME="KovraDemo-$$" "$BIN_DIR/kovra")
  SETUP_VALUES=(--name "Demo Cam" --http-port 8081 --gateway 192.168.50.1)
else
  echo "demo: no libKovra.so in $LIBDIR or $TESTLIB"; exit 1
fi

devsim_start "$BIN_DIR/devsim" "${DEVICES[@]}" --interface veth-dev \
  --jitter-ms 100 --reboot-ms 3000 --verbose || exit 1
echo "Simulated devices (the faulty ones must not appear):"
"$BIN_DIR/devsim" "${DEVICES[@]}" --list

if [ -n "${DISPLAY:-}" ]; then
  echo "Starting both dialogs on $DISPLAY; close both to end the demo."
  # The X server is reached through its socket, which the namespaces share.
  in_pc "$BIN_DIR/brevik" &
  brevik_pid=$!
  in_pc "${KOVRA[@]}"
  status=$?
  wait "$brevik_pid" || status=$?
else
  echo "No DISPLAY: one headless brevik scan instead of the dialog."
  in_pc "$BIN_DIR/brevik" scan --wait 1
  status=$?
  echo
  echo "kovra search ($LIBRARY):"
  # The cameras show their firmware and model only after a login.
  printf 'admin\n' | in_pc "${KOVRA[@]}" search --user admin --password-file - || status=$?
  echo
  mac=$(in_pc "${KOVRA[@]}" search --json | sed -n 's/^ *"mac": "\(.*\)",$/\1/p' | head -n 1)
  echo "kovra setup $mac --user admin --password-file - ${SETUP_VALUES[*]}:"
  printf 'admin\n' | in_pc "${KOVRA[@]}" setup "$mac" --user admin --password-file - \
    "${SETUP_VALUES[@]}" || status=$?
fi
devsim_stop
exit $status
