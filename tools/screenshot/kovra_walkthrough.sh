#!/usr/bin/env bash
# The finder as an installer uses it, driven by keyboard and mouse through X
# (xdotool) on Xvfb, against devsim's cameras that need a login, inside
# private network namespaces:
#   1. the list before the login (F/W Version blank: it needs a login),
#   2. "Log in…" (Alt+L), user and password typed,
#   3. the list after the login, every column filled,
#   4. Setup on the second camera, showing its real settings,
#   5. only the name changed, Modify, "Success, device restarted.",
#   6. Exit, Search again: the new name is listed.
# Each step leaves a screenshot in OUT. It then checks devsim's log: the chosen
# camera received SetScopes and SystemReboot and nothing else, and the other
# cameras received nothing.
# Usage: kovra_walkthrough.sh BIN_DIR OUT_DIR
set -u
BIN=$1 OUT=$2
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
source "$(dirname "$0")/../netns/netns.sh"
netns_setup || exit $?
work=$NETNS_WORKDIR
secret='Walk-Pa55word'
printf 'admin:%s\n' "$secret" > "$work/credentials"
FLEET=(--family1 0 --family2 0 --onvif 3 --seed 7 --onvif-credentials "$work/credentials")
"$BIN/devsim" "${FLEET[@]}" --list --json --details > "$work/fleet.json" || exit 1
devsim_start "$BIN/devsim" "${FLEET[@]}" --interface veth-dev --reboot-ms 500 \
  --log "$work/writes.log" --log-refused || exit 1
touch "$work/writes.log"

# Everything on the PC's side runs in its namespace: the X server, the
# finder and the clicks.
cat > "$work/walk.sh" <<'WALK'
set -u
BIN=$1 OUT=$2 SECRET=$3
export DISPLAY=:77
Xvfb :77 -screen 0 1280x800x24 -nolisten tcp > "$OUT/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $kovra $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done
"$BIN/kovra" > "$OUT/kovra.log" 2>&1 &
kovra=$!
shot() { import -window root "$OUT/$1.png" && echo "screenshot: $OUT/$1.png"; }
window() { for _ in $(seq 80); do xdotool search --name "$1" 2> /dev/null | head -1 | grep . && return 0; sleep 0.25; done; return 1; }
main=$(window '^Search Orlo Series$') || { echo "FAIL: no main window"; exit 1; }
sleep 4  # the first search
shot 1-list-before-login
xdotool windowfocus --sync "$main" key alt+l
login=$(window '^Log in$') || { echo "FAIL: Alt+L opened no login dialog"; exit 1; }
xdotool windowfocus --sync "$login" type admin
xdotool key Tab type "$SECRET"
shot 2-login-typed
xdotool key Return
sleep 5  # the search again, with the login
shot 3-list-after-login
# The second row, then Setup (positions inside the main window).
xdotool mousemove --window "$main" 50 115 click 1
xdotool mousemove --window "$main" 245 44 click 1
setup=$(window '^Setup$') || { echo "FAIL: no Setup dialog"; exit 1; }
sleep 1
shot 4-setup-opened
# Device Name: select what is there and type over it.
xdotool mousemove --window "$setup" 268 118 click 1 key ctrl+a type 'Garage 3 East'
shot 5-name-changed
xdotool mousemove --window "$setup" 264 424 click 1
# The result box has no caption of its own: Qt titles it with the program's name.
window '^Kovra$' > /dev/null || { echo "FAIL: no result message"; exit 1; }
sleep 0.5
shot 6-result
xdotool key Return
xdotool mousemove --window "$setup" 345 424 click 1
sleep 1.5  # the reboot
xdotool mousemove --window "$main" 56 44 click 1
sleep 5
shot 7-list-after-setup
WALK
in_pc bash "$work/walk.sh" "$BIN" "$OUT" "$secret"
status=$?

failures=0
[ $status -eq 0 ] || failures=1
echo "devsim received:"
sed 's/^/  /' "$work/writes.log"
ops=$(grep -o '"op":"[A-Za-z]*"' "$work/writes.log" | tr '\n' ' ')
hosts=$(grep -o '"ip":"[0-9.]*"' "$work/writes.log" | sort -u | wc -l)
if [ "$ops" = '"op":"SetScopes" "op":"SystemReboot" ' ] && [ "$hosts" -eq 1 ] &&
   grep -q 'name/Garage%203%20East' "$work/writes.log"; then
  echo "ok: one camera received the new name and a reboot, and nothing else; the others nothing"
else
  echo "FAIL: the writes were not exactly SetScopes then SystemReboot to one camera"
  failures=$((failures + 1))
fi
if grep -qF "$secret" "$OUT/kovra.log"; then
  echo "FAIL: the password is in the finder's output"
  failures=$((failures + 1))
fi
devsim_stop
exit $failures
