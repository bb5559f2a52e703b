#!/usr/bin/env bash
# Demo: a few simulated devices of each family (and one faulty one) in a
# private "devices" namespace, and brevik in a private "pc" namespace: the
# dialog when a display is available, otherwise one headless scan.
# Usage: BIN_DIR=build/bin bash tests/e2e/demo.sh
set -u
BIN_DIR=${BIN_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build/bin}
for tool in devsim brevik; do
  if [ ! -x "$BIN_DIR/$tool" ]; then echo "demo: $BIN_DIR/$tool is not built"; exit 1; fi
done

source "$(dirname "$0")/../../tools/netns/netns.sh"
netns_setup
case $? in
  0) ;;
  77) echo "demo: needs root for its private network namespaces"; exit 0 ;;
  *) echo "demo: could not set up the namespaces"; exit 1 ;;
esac

devsim_start "$BIN_DIR/devsim" --family1 4 --family2 4 --bad-magic 1 --seed 3 \
  --jitter-ms 100 --reboot-ms 3000 --verbose || exit 1
echo "Simulated devices (the faulty ones must not appear):"
"$BIN_DIR/devsim" --family1 4 --family2 4 --bad-magic 1 --seed 3 --list

if [ -n "${DISPLAY:-}" ]; then
  echo "Starting the dialog on $DISPLAY; close it to end the demo."
  # The X server is reached through its socket, which the namespaces share.
  in_pc "$BIN_DIR/brevik"
else
  echo "No DISPLAY: one headless scan instead of the dialog."
  in_pc "$BIN_DIR/brevik" scan --wait 1
fi
status=$?
devsim_stop
exit $status
