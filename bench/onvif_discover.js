// One WS-Discovery probe by npm `onvif`, as its users send it; prints how
// many distinct devices answered and when the last one was heard.
//   node onvif_discover.js TIMEOUT_MS
'use strict';
const { Discovery } = require('onvif');
const timeout = +(process.argv[2] || 5000);
const start = process.hrtime.bigint();
let last = 0;
const seen = new Set();
// resolve: false hands over the parsed answers instead of a camera object
// each, which would connect to every device at once.
Discovery.on('device', match => {
  const endpoint = match.probeMatches.probeMatch.endpointReference.address;
  if (seen.has(endpoint)) return;
  seen.add(endpoint);
  last = Number(process.hrtime.bigint() - start) / 1e6;
});
Discovery.probe({ timeout, resolve: false, bufferSize: 16 * 1024 * 1024 }, () => {
  console.log(JSON.stringify({ found: seen.size, last_ms: Math.round(last) }));
});
