#!/usr/bin/env bash
# Installs the npm ONVIF clients that the peer tests and benchmarks run
# (package.json and package-lock.json beside this script pin every package,
# so that a new release cannot change a test overnight) into DIR, once: a later
# run finds the same lockfile there and fetches nothing. Several tests may call
# it at once; a lock keeps them apart.
# Usage: npm_clients.sh DIR
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
DIR=$(realpath -m "$1")
mkdir -p "$DIR"
exec 9> "$DIR/.lock"
flock 9
if cmp -s "$HERE/package-lock.json" "$DIR/installed-lock.json" && [ -d "$DIR/node_modules" ]; then
  exit 0
fi
command -v npm >/dev/null || { echo "npm is not installed"; exit 1; }
cp "$HERE/package.json" "$HERE/package-lock.json" "$DIR/"
echo "installing the npm ONVIF clients into $DIR"
npm ci --prefix "$DIR" --no-audit --no-fund --loglevel=error || exit 1
# npm may rewrite the copy in DIR; the pinned one is what a later run compares.
cp "$HERE/package-lock.json" "$DIR/installed-lock.json"
