#!/usr/bin/env bash
# End to end, as a user who installs the tools: `cmake --install` into a
# temporary prefix, the prefix moved elsewhere, and from there:
#   - the installed layout, icons at every size, the one SVG asset;
#   - brevik, kovra and devsim --version print the project's version;
#   - kovra finds libKovra.so through $ORIGIN, no dynamic section names the
#     build, and LD_LIBRARY_PATH still picks another libKovra.so first;
#   - with the build folder hidden (a tmpfs over it in a private mount
#     namespace), `brevik scan --json` and `kovra search --json` find exactly
#     the devices devsim plays, in the namespace harness;
#   - desktop entries and metainfo validate; each man page renders and names
#     every command and the exit codes; bash completion offers commands,
#     options and interface names.
# Usage: install.sh BUILD_DIR SOURCE_DIR VERSION MULTIARCH JSON_TOOL
set -u
BUILD=$1 SOURCE=$2 VERSION=$3 ARCH=$4 JSON_TOOL=$5
source "$SOURCE/tools/netns/netns.sh"

skip() { echo "SKIP: $*"; exit 77; }
if grep -q '^HELP2MAN_PROGRAM:FILEPATH=.*NOTFOUND' "$BUILD/CMakeCache.txt"; then
  skip "help2man was not found when the build was configured: no man pages to install"
fi
for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream man:man-db \
            readelf:binutils unshare:util-linux; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || skip "${tool%%:*} is missing (apt-get install ${tool#*:})"
done
netns_setup || exit $?
work=$NETNS_WORKDIR

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Installed under a staging root, then moved: nothing may remember where it
# was installed. DESTDIR keeps even an absolute destination inside the stage.
DESTDIR="$work/stage" cmake --install "$BUILD" --prefix /prefix > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }
mv "$work/stage/prefix" "$work/moved"
root=$work/moved
export PATH="$root/bin:$PATH"

# 1. Layout.
missing=()
for path in bin/brevik bin/kovra bin/devsim "lib/$ARCH/kovra/libKovra.so" include/kovra/Kovra.h \
            share/applications/brevik.desktop share/applications/kovra.desktop \
            share/icons/hicolor/scalable/apps/brevik.svg share/icons/hicolor/scalable/apps/kovra.svg \
            share/man/man1/brevik.1.gz share/man/man1/kovra.1.gz share/man/man1/devsim.1.gz \
            share/bash-completion/completions/brevik share/bash-completion/completions/kovra \
            etc/ufw/applications.d/brevik etc/ufw/applications.d/kovra \
            lib/firewalld/services/brevik.xml lib/firewalld/services/kovra.xml \
            share/doc/brevik/copyright share/doc/kovra/copyright share/doc/devsim/copyright \
            share/doc/kovra-dev/copyright; do
  [ -f "$root/$path" ] || missing+=("$path")
done
for program in brevik kovra; do
  compgen -G "$root/share/metainfo/*.$program.metainfo.xml" >/dev/null ||
    missing+=("share/metainfo/*.$program.metainfo.xml")
done
if [ ${#missing[@]} -eq 0 ]; then pass "installed layout"; else fail "not installed: ${missing[*]}"; fi
if [ -n "$(ls -A "$root/lib/$ARCH" 2>/dev/null | grep -vx kovra)" ]; then
  fail "lib/$ARCH holds more than the private kovra folder: $(ls "$root/lib/$ARCH")"
fi

# Every theme size is a PNG of that size; the scalable icon is the asset itself.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
for program in brevik kovra; do
  for size in 16 32 48 64 128 256; do
    png=$root/share/icons/hicolor/${size}x$size/apps/$program.png
    if [ ! -f "$png" ]; then fail "$program icon ${size}px missing"; continue; fi
    got=$(png_size "$png")
    [ "$got" = "${size}x$size" ] || fail "$program icon ${size}px is $got"
  done
  cmp -s "$root/share/icons/hicolor/scalable/apps/$program.svg" "$SOURCE/packaging/icons/$program.svg" ||
    fail "$program's scalable icon is not the packaging asset"
done
pass "icons checked at 16 to 256 px and scalable"

# 2. Versions, from the moved tree.
for program in brevik kovra devsim; do
  got=$("$root/bin/$program" --version 2>&1)
  if [ "$got" = "$program $VERSION" ]; then pass "$program --version: $got"
  else fail "$program --version printed '$got', not '$program $VERSION'"; fi
done
for program in brevik kovra; do
  grep -q "<release version=\"$VERSION\"" "$root"/share/metainfo/*."$program".metainfo.xml ||
    fail "$program's metainfo does not name release $VERSION"
done

# 3. Where kovra finds its library.
runpath=$(readelf -d "$root/bin/kovra" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
if [ "$runpath" = "\$ORIGIN/../lib/$ARCH/kovra" ]; then pass "kovra RUNPATH $runpath"
else fail "kovra RUNPATH is '$runpath'"; fi
readelf -d "$root/bin/kovra" | grep -q '(RPATH)' && fail "kovra has an RPATH, which LD_LIBRARY_PATH cannot override"
soname=$(readelf -d "$root/lib/$ARCH/kovra/libKovra.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libKovra.so ] || fail "libKovra.so's SONAME is '$soname'"
for elf in "$root"/bin/* "$root/lib/$ARCH/kovra/libKovra.so"; do
  if readelf -d "$elf" | grep -qF -e "$BUILD" -e "$SOURCE"; then
    fail "$(basename "$elf")'s dynamic section names the build: $(readelf -d "$elf" | grep -F -e "$BUILD" -e "$SOURCE")"
  fi
done
ldd "$root/bin/kovra" | grep -q "libKovra.so => $root/bin/../lib/$ARCH/kovra/libKovra.so" ||
  fail "kovra does not load the moved libKovra.so: $(ldd "$root/bin/kovra" | grep Kovra)"
mkdir -p "$work/dropin" && cp "$root/lib/$ARCH/kovra/libKovra.so" "$work/dropin/"
LD_LIBRARY_PATH="$work/dropin" ldd "$root/bin/kovra" | grep -q "libKovra.so => $work/dropin/libKovra.so" ||
  fail "LD_LIBRARY_PATH does not come before kovra's RUNPATH"
pass "readelf and ldd: \$ORIGIN, no build path, LD_LIBRARY_PATH first"

# 4. The moved tree on the network, with the build folder out of sight.
hidden() {
  unshare --mount -- bash -c 'mount -t tmpfs -o size=1m,mode=0755 hidden "$1" || exit 99
    [ -e "$1/bin" ] && exit 98
    ns=$2; shift 2; exec ip netns exec "$ns" "$@"' _ "$BUILD" "$NETNS_PC" "$@"
}
FAMILIES=(--family1 3 --family2 3 --seed 19 --jitter-ms 100)
"$root/bin/devsim" "${FAMILIES[@]}" --list --json > "$work/families.json" || exit 1
"$JSON_TOOL" tag "$work/families.json" interface veth-pc > "$work/tagged.json"
"$JSON_TOOL" tag "$work/tagged.json" conflict '[]' > "$work/expected-brevik.json"
devsim_start "$root/bin/devsim" "${FAMILIES[@]}" || exit 1
hidden "$root/bin/brevik" scan --json --wait 1 > "$work/brevik.json" 2> "$work/brevik.err"
status=$?
if [ $status -eq 0 ] && "$JSON_TOOL" same "$work/expected-brevik.json" "$work/brevik.json"; then
  pass "installed brevik scan --json, build hidden: every device"
else
  fail "installed brevik scan --json (exit $status): $(cat "$work/brevik.err")"
fi
devsim_stop

ONVIF=(--family1 0 --family2 0 --onvif 3 --seed 23)
"$root/bin/devsim" "${ONVIF[@]}" --list --json > "$work/expected-kovra.json" || exit 1
printf 'admin\n' > "$work/password"
devsim_start "$root/bin/devsim" "${ONVIF[@]}" --interface veth-dev --discovery-delay-ms 200 || exit 1
hidden "$root/bin/kovra" search --json --duration 2000 --user admin --password-file "$work/password" \
  > "$work/kovra.json" 2> "$work/kovra.err"
status=$?
if [ $status -eq 0 ] && "$JSON_TOOL" same "$work/expected-kovra.json" "$work/kovra.json"; then
  pass "installed kovra search --json, build hidden: every device"
else
  fail "installed kovra search --json (exit $status): $(cat "$work/kovra.err")"
fi
devsim_stop

# 5. Desktop entries and metainfo.
for entry in "$root"/share/applications/*.desktop; do
  out=$(desktop-file-validate "$entry" 2>&1 | grep -v ': hint: ')
  if [ -z "$out" ]; then pass "desktop-file-validate $(basename "$entry")"
  else fail "desktop-file-validate $(basename "$entry"): $out"; fi
  exec_line=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -x "$root/bin/$exec_line" ] || fail "$(basename "$entry") starts '$exec_line', which is not installed"
  [ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$(basename "$entry")'s icon '$icon' is not installed"
done
for metainfo in "$root"/share/metainfo/*.xml; do
  if out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then pass "appstreamcli validate $(basename "$metainfo")"
  else fail "appstreamcli validate $(basename "$metainfo"): $out"; fi
done

# 6. Man pages: each renders without a warning, and names every command of
# its program's help and the exit codes.
commands_of() {
  "$root/bin/$1" --help | sed -n '/^\(Sub\)\{0,1\}[Cc]ommands:$/,/^$/ s/^  \([a-z][a-z0-9-]*\) .*/\1/p'
}
for program in brevik kovra devsim; do
  page=$root/share/man/man1/$program.1.gz
  if ! text=$(MANWIDTH=80 man --warnings -l "$page" 2> "$work/man.err") || [ -s "$work/man.err" ]; then
    fail "man -l $program.1: $(cat "$work/man.err")"
    continue
  fi
  text=$(printf '%s\n' "$text" | col -b)
  missing=()
  for command in $(commands_of "$program"); do
    grep -q "^ *$program $command\$" <<<"$text" || missing+=("$command")
  done
  grep -q 'Exit codes' <<<"$text" && grep -q 'bad usage' <<<"$text" || missing+=("exit codes")
  if [ ${#missing[@]} -eq 0 ]; then pass "man $program: renders, names $(commands_of "$program" | xargs) and the exit codes"
  else fail "man $program does not name: ${missing[*]}"; fi
done
[ "$(commands_of brevik | xargs)" = "scan set" ] && [ "$(commands_of kovra | xargs)" = "search setup" ] ||
  fail "the help pages' command lists were not read: '$(commands_of brevik | xargs)' '$(commands_of kovra | xargs)'"

# 7. Bash completion, in the pc namespace (interfaces lo and veth-pc).
complete_words() {
  in_pc bash -c 'source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
    _camera_tools "$1"; printf "%s\n" "${COMPREPLY[@]}" | sort | xargs' _ \
    "$root/share/bash-completion/completions/$1" "$@"
}
check_completion() {
  local expected=$1; shift
  local got
  got=$(complete_words "$@")
  if [ "$got" = "$expected" ]; then pass "completion of '$*': $got"
  else fail "completion of '$*' gave '$got', not '$expected'"; fi
}
check_completion "scan set" brevik ""
check_completion "search setup" kovra ""
check_completion "setup" kovra set
check_completion "lo veth-pc" brevik scan --interface ""
check_completion "--json" brevik scan --js
check_completion "--password-file" kovra search --pass
check_completion "" brevik scan --wait ""
got=$(complete_words brevik set --)
for option in --ip --mask --gateway --name --http-port --interface; do
  grep -qw -- "$option" <<<"$got" || fail "completion of 'brevik set --' lacks $option: $got"
done
if "$root/bin/kovra" search --help | grep -q -- '--interface'; then
  check_completion "lo veth-pc" kovra search --interface ""
fi

if [ $failures -eq 0 ]; then echo "install: all checks passed"; exit 0; fi
echo "install: $failures checks failed"
exit 1
