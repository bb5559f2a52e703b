// Full records by npm `onvif`, as its users would read them: one
// WS-Discovery probe, and each camera, as soon as it answers, is asked for
// its clock and the six things libKovra reads (device information, network
// interfaces, default gateway, DNS, network protocols, scopes), one call
// after another, with the login. Each camera is connected first, as the
// client's own default does: it learns the service addresses from the camera
// (GetServices or GetCapabilities, then the media profiles). Without that
// step it posts its later calls to the relative target "device", which no
// camera serves. Prints how many answered, how many records are complete,
// and when the last record was done.
//
// WHEN says when the reads start: "during" (the default) as each camera
// answers, while the probe is still open; "after" once the probe has
// returned, as code that takes the probe's list does. Reading during the
// probe keeps node busy while answers arrive, and with many cameras some
// answers are lost; reading after it finds them all but starts later.
//   node onvif_records.js PROBE_TIMEOUT_MS USER PASSWORD [WHEN]
'use strict';
const { Cam, Discovery } = require('onvif');
const probeTimeout = +(process.argv[2] || 3000);
const username = process.argv[3] || 'admin';
const password = process.argv[4] || 'admin';
const readDuringProbe = (process.argv[5] || 'during') !== 'after';
const heard = [];
const start = process.hrtime.bigint();
const elapsed = () => Number(process.hrtime.bigint() - start) / 1e6;
const reads = ['getSystemDateAndTime', 'getDeviceInformation', 'getNetworkInterfaces',
  'getNetworkDefaultGateway', 'getDNS', 'getNetworkProtocols', 'getScopes'];
const seen = new Set();
let pending = 0, complete = 0, failed = 0, lastDone = 0, probing = true;
const faults = {};

function finishIfDone() {
  if (probing || pending > 0) return;
  console.log(JSON.stringify({ found: seen.size, complete, failed, faults, last_record_ms: Math.round(lastDone),
    returned_ms: Math.round(elapsed()) }));
  process.exit(0);
}

function read(match) {
  const xaddr = String(match.probeMatches.probeMatch.XAddrs).split(/\s+/)[0];
  const url = new URL(xaddr);
  const cam = new Cam({ hostname: url.hostname, port: +url.port || 80, path: url.pathname,
    username, password, autoconnect: false, timeout: 10000 });
  ++pending;
  let next = 0, ok = true;
  const count = (what, error) => {
    const key = what + ': ' + String(error.message || error).slice(0, 80);
    faults[key] = (faults[key] || 0) + 1;
  };
  // A read that fails is counted and the rest are still asked, as a user
  // filling a table would.
  const step = error => {
    if (error && next > 0) {
      ok = false;
      count(reads[next - 1], error);
    }
    if (next === reads.length) {
      if (ok) ++complete; else ++failed;
      --pending; lastDone = elapsed(); finishIfDone(); return;
    }
    cam[reads[next++]](err => step(err));
  };
  cam.connect(error => {
    if (error) {
      // Without the service addresses no read can go where it belongs.
      count('connect', error);
      ++failed; --pending; lastDone = elapsed(); finishIfDone(); return;
    }
    step(null);
  });
}

// resolve: false hands over the parsed answers; the reads above are what a
// user's code would do with each.
Discovery.on('device', match => {
  const endpoint = match.probeMatches.probeMatch.endpointReference.address;
  if (seen.has(endpoint)) return;
  seen.add(endpoint);
  if (readDuringProbe) read(match); else heard.push(match);
});
Discovery.on('error', () => {});
Discovery.probe({ timeout: probeTimeout, resolve: false, bufferSize: 16 * 1024 * 1024 }, () => {
  probing = false;
  for (const match of heard) read(match);
  finishIfDone();
});
