#!/usr/bin/env bash
# Installs the npm ONVIF clients the end-to-end tests run (npm `onvif` 0.8.x
# and `node-onvif` 0.1.x) into DIR, once: a later run finds them there and
# fetches nothing. Several tests may call it at once; a lock keeps them apart.
# Usage: npm_clients.sh DIR
set -u
DIR=$(realpath -m "$1")
mkdir -p "$DIR"
exec 9> "$DIR/.lock"
flock 9
have() { node -e "const v = require('$DIR/node_modules/$1/package.json').version; process.exit(v.startsWith('$2') ? 0 : 1)" 2>/dev/null; }
if have onvif 0.8. && have node-onvif 0.1.; then exit 0; fi
command -v npm >/dev/null || { echo "npm is not installed"; exit 1; }
[ -f "$DIR/package.json" ] || echo '{ "name": "onvif-peer-clients", "private": true }' > "$DIR/package.json"
echo "installing the npm ONVIF clients into $DIR"
npm install --prefix "$DIR" --no-audit --no-fund --loglevel=error 'onvif@~0.8.3' 'node-onvif@~0.1.7' || exit 1
have onvif 0.8. && have node-onvif 0.1.
