// npm `onvif` changes one simulated camera's settings and reboots it:
// scopes, DNS, gateway and a new address; a refused address; the reboot's
// Bye and Hello seen on the discovery group; the camera back at its new
// address with the new settings.
//   node writes.js EXPECTED_JSON USER PASSWORD
'use strict';
const fs = require('fs');
const dgram = require('dgram');
const { Cam, Discovery } = require('onvif');

const [expectedPath, user, pass] = process.argv.slice(2);
const device = JSON.parse(fs.readFileSync(expectedPath, 'utf8')).find(d => d.endpoint && d.auth === 'both' && d.fault === 'none');
const NEW_ADDRESS = '10.77.200.2';
const NEW_PORT = 8081;
let failures = 0;
const check = (ok, what) => { console.log((ok ? 'ok   ' : 'FAIL ') + what); if (!ok) failures++; };
const call = (cam, method, ...args) => new Promise(resolve =>
  cam[method](...args, (err, data, xml) => resolve({ err, data, xml: xml || '' })));
const connect = (host, port = device.http_port) => new Promise((resolve, reject) => {
  const cam = new Cam({ hostname: host, port, username: user, password: pass, timeout: 5000 },
                      err => err ? reject(err) : resolve(cam));
});

// Announcements on the discovery group, to see the reboot's Bye and Hello.
const announcements = [];
const listener = dgram.createSocket({ type: 'udp4', reuseAddr: true });
listener.on('message', msg => {
  const text = msg.toString();
  if (!text.includes(device.endpoint)) return;
  if (/<[\w-]*:?Bye>/.test(text)) announcements.push('Bye');
  if (/<[\w-]*:?Hello>/.test(text)) announcements.push(text.includes(NEW_ADDRESS) ? 'Hello at the new address' : 'Hello');
});

async function main() {
  await new Promise(resolve => listener.bind(3702, () => { listener.addMembership('239.255.255.250'); resolve(); }));
  const cam = await connect(device.ip);

  let r = await call(cam, 'setScopes', ['onvif://www.onvif.org/name/Neuer%20Name', 'onvif://www.onvif.org/location/Dach%20Ost']);
  check(!r.err && JSON.stringify(r.data).includes('Dach%20Ost'), 'SetScopes taken and read back: ' + (r.err ? r.err.message : 'ok'));
  r = await call(cam, 'setDNS', { fromDHCP: false, DNSManual: [{ type: 'IPv4', IPv4Address: '10.77.0.9' }, { type: 'IPv4', IPv4Address: '10.77.0.8' }] });
  check(!r.err && JSON.stringify(r.data).includes('10.77.0.9'), 'SetDNS taken and read back: ' + (r.err ? r.err.message : 'ok'));
  r = await call(cam, 'setNetworkDefaultGateway', { IPv4Address: ['10.77.0.254'] });
  check(!r.err, 'SetNetworkDefaultGateway taken: ' + (r.err ? r.err.message : 'ok'));
  // The client has no call of its own for this one: its request helper
  // carries the body.
  r = await new Promise(resolve => cam._request({ body: cam._envelopeHeader() +
    '<SetNetworkProtocols xmlns="http://www.onvif.org/ver10/device/wsdl">' +
    '<NetworkProtocols><Name xmlns="http://www.onvif.org/ver10/schema">HTTP</Name>' +
    '<Enabled xmlns="http://www.onvif.org/ver10/schema">true</Enabled>' +
    '<Port xmlns="http://www.onvif.org/ver10/schema">' + NEW_PORT + '</Port></NetworkProtocols>' +
    '</SetNetworkProtocols>' + cam._envelopeFooter() }, (err, data, xml) => resolve({ err, xml })));
  check(!r.err, 'SetNetworkProtocols taken: ' + (r.err ? r.err.message : 'ok'));
  r = await call(cam, 'setNetworkInterfaces', { interfaceToken: 'eth0', networkInterface: {
    enabled: true, IPv4: { enabled: true, manual: { address: '224.0.0.5', prefixLength: 16 }, DHCP: false } } });
  check(r.err && r.xml.includes('ter:InvalidIPv4Address'), 'a multicast address is refused with ter:InvalidIPv4Address');
  cam.hostname = device.ip;
  r = await call(cam, 'setNetworkInterfaces', { interfaceToken: 'eth0', networkInterface: {
    enabled: true, IPv4: { enabled: true, manual: { address: NEW_ADDRESS, prefixLength: 16 }, DHCP: false } } });
  check(!r.err && r.data && String(r.data.rebootNeeded) === 'true', 'SetNetworkInterfaces taken, reboot needed: ' + (r.err ? r.err.message : JSON.stringify(r.data)));
  cam.hostname = device.ip;
  announcements.length = 0;  // the start-up Hello may come in late; only the reboot's count
  r = await call(cam, 'systemReboot');
  check(!r.err, 'SystemReboot answered: ' + (r.err ? r.err.message : r.data));

  // Silent at the old address, then back at the new one.
  await new Promise(resolve => setTimeout(resolve, 500));
  const during = await new Promise(resolve => Discovery.probe({ timeout: 700, resolve: false }, (e, found) => resolve(found || [])));
  check(!during.some(m => m.probeMatches.probeMatch.endpointReference.address === device.endpoint), 'silent while rebooting');
  await new Promise(resolve => setTimeout(resolve, 1800));
  const after = await new Promise(resolve => Discovery.probe({ timeout: 1000 }, (e, found) => resolve(found || [])));
  const back = after.find(c => c.hostname === NEW_ADDRESS && +c.port === NEW_PORT);
  check(!!back, `discovered again at ${NEW_ADDRESS}:${NEW_PORT}`);
  check(announcements.join(', ') === 'Bye, Hello at the new address', 'announcements: ' + announcements.join(', '));

  const again = await connect(NEW_ADDRESS, NEW_PORT);
  r = await call(again, 'getDNS');
  check(!r.err && JSON.stringify(r.data).includes('10.77.0.9'), 'new DNS kept over the reboot');
  r = await call(again, 'getNetworkDefaultGateway');
  check(!r.err && JSON.stringify(r.data).includes('10.77.0.254'), 'new gateway kept over the reboot');
  r = await call(again, 'getNetworkInterfaces');
  check(!r.err && JSON.stringify(r.data).includes(NEW_ADDRESS), 'new address reported');
  listener.close();
}

main().then(() => {
  console.log(failures ? `${failures} check(s) failed` : 'all checks passed');
  process.exit(failures ? 1 : 0);
}).catch(e => { console.error('FAIL', e.message || e); process.exit(1); });
