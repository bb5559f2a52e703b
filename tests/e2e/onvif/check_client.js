// Runs one independent ONVIF client against the devices devsim plays and
// checks what it reads against what devsim says it simulates.
//   node check_client.js CLIENT EXPECTED_JSON CREDENTIALS_FILE
// CLIENT: "onvif" (npm onvif), "node-onvif" (npm node-onvif) or "onvif-util"
// (Debian onvif-tools). EXPECTED_JSON: `devsim --list --json --details`
// (ONVIF entries only are used). CREDENTIALS_FILE: the "user:password" lines
// devsim was given. Must run inside the client's network namespace.
// Exit 0 when every check holds, 1 otherwise.
'use strict';
const fs = require('fs');
const { execFile } = require('child_process');

const [client, expectedPath, credentialsPath] = process.argv.slice(2);
const expected = JSON.parse(fs.readFileSync(expectedPath, 'utf8')).filter(d => 'endpoint' in d);
const credentials = fs.readFileSync(credentialsPath, 'utf8').split('\n')
  .filter(l => l && !l.startsWith('#')).map(l => {
    const colon = l.indexOf(':');
    return { user: l.slice(0, colon), pass: l.slice(colon + 1) };
  });
expected.forEach((d, i) => { d.credentials = credentials[i % credentials.length]; });
// Every device answers discovery, the silent and malformed ones too: their
// faults are in the device service.
const reachable = expected;

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
}
const withTimeout = (promise, ms, what) => Promise.race([promise, new Promise((_, reject) =>
  setTimeout(() => reject(new Error(what + ': no answer in ' + ms + ' ms')), ms))]);
const label = d => `${d.ip}:${d.http_port} (${d.auth}${d.clock_offset_s ? ', clock ' + d.clock_offset_s + ' s off' : ''}${d.anonymous ? ', anonymous' : ''}${d.fault !== 'none' ? ', ' + d.fault : ''})`;

// Which devices a client can log into with the way it authenticates.
const takes = (d, method) => d.auth === 'both' || d.auth === method;

function checkReading(d, how, info, nic) {
  check(info.model === d.model && info.firmware === d.firmware,
        `${client} ${how} reads device information of ${label(d)}: ${info.model} ${info.firmware}`);
  check(nic.mac === d.mac && nic.ip === d.ip,
        `${client} ${how} reads network interfaces of ${label(d)}: ${nic.mac} ${nic.ip}`);
}

// --- npm onvif -----------------------------------------------------------------------
async function runOnvif() {
  const { Discovery, Cam } = require('onvif');
  const found = await new Promise(resolve => {
    Discovery.probe({ timeout: 3000, bufferSize: 8 * 1024 * 1024 }, (err, cams) => resolve(cams || []));
  });
  const seen = new Map(found.map(c => [c.hostname + ':' + c.port, c]));
  check(found.length === reachable.length, `onvif discovers ${found.length} devices, ${reachable.length} expected`);
  for (const d of reachable) {
    const cam = seen.get(d.ip + ':' + d.http_port);
    check(cam && cam.hostname === d.ip && +cam.port === d.http_port,
          `onvif discovers ${label(d)}` + (cam ? ` at ${cam.hostname}:${cam.port}` : ''));
  }
  const connect = (d, pass, ws) => withTimeout(new Promise((resolve, reject) => {
    new Cam({ hostname: d.ip, port: d.http_port, username: d.credentials.user, password: pass,
              useWSSecurity: ws, timeout: 5000 }, function (err) {
      if (err) return reject(err);
      this.getDeviceInformation((e, info) => {
        if (e) return reject(e);
        this.getNetworkInterfaces((e2, nics) => {
          if (e2) return reject(e2);
          const nic = Array.isArray(nics) ? nics[0] : nics;
          resolve({ info: { model: info.model, firmware: info.firmwareVersion },
                    nic: { mac: nic.info.hwAddress, ip: nic.IPv4.config.manual.address } });
        });
      });
    });
  }), 15000, 'onvif');
  for (const d of reachable.filter(d => d.fault === 'none')) {
    for (const [how, ws] of [['UsernameToken', true], ['Digest', false]]) {
      if (!takes(d, ws ? 'usernametoken' : 'digest')) continue;
      try {
        const r = await connect(d, d.credentials.pass, ws);
        checkReading(d, how, r.info, r.nic);
      } catch (e) {
        check(false, `onvif ${how} reads ${label(d)}: ${e.message}`);
      }
      if (d.anonymous) continue;
      try {
        await connect(d, d.credentials.pass + 'x', ws);
        check(false, `onvif ${how} with a wrong password is refused by ${label(d)}`);
      } catch (e) {
        check(/401|authori/i.test(e.message),
              `onvif ${how} with a wrong password is refused by ${label(d)}: ${e.message}`);
      }
    }
  }
}

// --- npm node-onvif --------------------------------------------------------------------
async function runNodeOnvif() {
  const onvif = require('node-onvif');
  const found = await onvif.startProbe();
  const seen = new Map(found.map(p => [p.urn, p]));
  check(found.length === reachable.length, `node-onvif discovers ${found.length} devices, ${reachable.length} expected`);
  for (const d of reachable) {
    const p = seen.get(d.endpoint);
    const own = `http://${d.ip}${d.http_port === 80 ? '' : ':' + d.http_port}/onvif/device_service`;
    check(p && p.xaddrs.includes(own), `node-onvif discovers ${label(d)}` + (p ? ` with ${p.xaddrs.join(' ')}` : ''));
  }
  // node-onvif authenticates SOAP requests with UsernameToken only.
  const read = async (d, pass) => {
    const xaddr = `http://${d.ip}:${d.http_port}/onvif/device_service`;
    const device = new onvif.OnvifDevice({ xaddr, user: d.credentials.user, pass });
    const service = device.services.device;
    await withTimeout(service.getSystemDateAndTime(), 8000, 'GetSystemDateAndTime');
    const info = (await withTimeout(service.getDeviceInformation(), 8000, 'GetDeviceInformation'))
      .data.GetDeviceInformationResponse;
    const nic = (await withTimeout(service.getNetworkInterfaces(), 8000, 'GetNetworkInterfaces'))
      .data.GetNetworkInterfacesResponse.NetworkInterfaces;
    return { info: { model: info.Model, firmware: info.FirmwareVersion },
             nic: { mac: nic.Info.HwAddress, ip: nic.IPv4.Config.Manual.Address } };
  };
  for (const d of reachable.filter(d => d.fault === 'none' && takes(d, 'usernametoken'))) {
    try {
      const r = await read(d, d.credentials.pass);
      checkReading(d, 'UsernameToken', r.info, r.nic);
    } catch (e) {
      check(false, `node-onvif UsernameToken reads ${label(d)}: ${e.message}`);
    }
    if (d.anonymous) continue;
    try {
      await read(d, d.credentials.pass + 'x');
      check(false, `node-onvif with a wrong password is refused by ${label(d)}`);
    } catch (e) {
      check(/NotAuthorized|not authorized|40[01]/i.test(e.message),
            `node-onvif with a wrong password is refused by ${label(d)}: ${e.message}`);
    }
  }
}

// --- onvif-util (Debian onvif-tools) -----------------------------------------------------
function onvifUtil(args, input) {
  return new Promise(resolve => {
    const child = execFile('onvif-util', args, { timeout: 30000 }, (err, stdout, stderr) =>
      resolve(stdout + stderr));
    child.stdin.end(input || '');
  });
}

async function runOnvifUtil() {
  const listing = await onvifUtil(['-a']);
  const count = +((listing.match(/Found (\d+) cameras/) || [])[1] || -1);
  // It lists a device once per answer, so the twice-answering one twice.
  const twice = expected.filter(d => d.fault === 'double-discovery').length;
  check(count === reachable.length + twice,
        `onvif-util -a finds ${count} cameras, ${reachable.length} devices (+${twice} answering twice) expected`);
  // A line per camera: "IP [hostname](NAME MODEL)", IP being the first XAddr's.
  for (const d of reachable)
    check(listing.includes('(' + d.name + ' ' + d.model + ')'), `onvif-util -a lists ${label(d)}`);
  // onvif-util authenticates with UsernameToken only.
  for (const d of reachable.filter(d => d.fault === 'none' && takes(d, 'usernametoken'))) {
    const session = await onvifUtil(['-u', d.credentials.user, '-p', d.credentials.pass, d.ip],
                                    'get network\nquit\n');
    const serial = /serial:\s+(\S+)/.exec(session);
    const name = /name:\s+(.*)/.exec(session);
    const ip = /IP Address:\s+(\S+)/.exec(session);
    check(serial && name && name[1].trim().endsWith(d.model),
          `onvif-util reads device information of ${label(d)}: ${name ? name[1].trim() : session.trim().split('\n').pop()}`);
    check(ip && ip[1] === d.ip, `onvif-util reads network interfaces of ${label(d)}: ${ip ? ip[1] : 'nothing'}`);
    if (d.anonymous) continue;
    const refused = await onvifUtil(['-u', d.credentials.user, '-p', d.credentials.pass + 'x', d.ip],
                                    'get network\nquit\n');
    check(/NotAuthorized|401/.test(refused) && !/IP Address:/.test(refused),
          `onvif-util with a wrong password is refused by ${label(d)}: ` +
          (refused.split('\n').find(l => /ERROR/.test(l)) || refused.trim().split('\n').pop()).trim());
  }
}

const runners = { 'onvif': runOnvif, 'node-onvif': runNodeOnvif, 'onvif-util': runOnvifUtil };
if (!runners[client]) {
  console.error('usage: check_client.js onvif|node-onvif|onvif-util EXPECTED_JSON CREDENTIALS');
  process.exit(2);
}
runners[client]().then(() => {
  console.log(failures ? `${failures} check(s) failed` : 'all checks passed');
  process.exit(failures ? 1 : 0);
}).catch(e => { console.error(e); process.exit(1); });
