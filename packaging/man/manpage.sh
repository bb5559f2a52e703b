#!/usr/bin/env bash
# Writes a program's man page from its own --help and --version with help2man,
# plus one section per command from `PROGRAM COMMAND --help`, so the page says
# what the program says and cannot drift from it.
#
#   manpage.sh PROGRAM "what it is" OUTPUT.1.gz [COMMAND...]
set -euo pipefail
program=$1 description=$2 output=$3
shift 3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Help text as roff lines: a backslash is \e, and a line must not start with
# a control character.
as_roff() { sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }

name=$(basename "$program")
include=()
if [ $# -gt 0 ]; then
    {
        echo "[COMMANDS]"
        for command in "$@"; do
            echo ".SS \"$name $command\""
            echo ".nf"
            "$program" "$command" --help | as_roff
            echo ".fi"
        done
    } > "$work/commands.h2m"
    include=(--include="$work/commands.h2m")
fi

help2man --no-info --section=1 --name="$description" "${include[@]}" \
    --output="$work/$name.1" "$program"
gzip -9n < "$work/$name.1" > "$output"
