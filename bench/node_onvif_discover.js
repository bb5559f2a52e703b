// node-onvif's discovery (nine probes over 1.35 s, three seconds of
// listening); prints how many distinct devices it reported.
'use strict';
const onvif = require('node-onvif');
const start = Date.now();
onvif.startProbe().then(list => {
  console.log(JSON.stringify({ found: new Set(list.map(d => d.urn)).size, total_ms: Date.now() - start }));
}).catch(e => { console.log(JSON.stringify({ found: 0, error: e.message })); });
