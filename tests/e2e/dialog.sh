#!/usr/bin/env bash
# End to end through the dialog: offscreen, over real sockets in "pc", the
# devices of devsim in "devices" are listed and a Modify renames one of them.
# Usage: dialog.sh DEVSIM DIALOG_DRIVER
set -u
DEVSIM=$1 DRIVER=$2
source "$(dirname "$0")/../../tools/netns/netns.sh"
netns_setup || exit $?
devsim_start "$DEVSIM" --family1 2 --family2 2 --seed 8 --reboot-ms 800 || exit 1
in_pc "$DRIVER" 4 "Renamed-by-dialog"
result=$?
devsim_stop
exit $result
