'use strict';
// A lobby server for the client's loopback tests, over the pinned pomelo-protocol and
// pomelo-protobuf packages. One client at a time.
//   node lobby_server_peer.js <host> [config JSON]
// Listens on a free port of <host> and writes {"ev":"listening","port":N} as the first line of stdout;
// then one JSON line per event ("connection", "hello", "ack", "heartbeat", "request", "notify",
// "end"). Commands arrive as JSON lines on stdin: {"cmd": ...}:
//   push {route, msg}          a push by route number (or by text route when route is a string)
//   batch {packages:[{type, data}]}  a batched push on route 10009
//   kick {reason} | kick {code}     a kick package
//   close                      closes the client's socket
//   stall {on}                 stops (or resumes) answering heartbeats and requests
//   raw {hex}                  writes these bytes as they are (garbage, split packages ...)
//   config {...}               replaces keys of the configuration for the next handshakes
// Configuration: heartbeat (seconds, 3), lv (1009), code (200), server/client (schema tables sent
// as schema files, compiled for the handshake), responses ({route: msg}; otherwise {"echo": request}), closeOnHello, badHandshake.
const net = require('net');
const readline = require('readline');
const { Package, Message, strencode, strdecode } = require('pomelo-protocol');
const Protobuf = require('pomelo-protobuf');

const host = process.argv[2] || '127.0.0.1';
const config = Object.assign({ heartbeat: 3, lv: 1009, code: 200, server: {}, client: {}, responses: {} },
                             process.argv[3] ? JSON.parse(process.argv[3]) : {});
let current = null;
let stalled = false;

const emit = (event) => process.stdout.write(JSON.stringify(event) + '\n');
// The schema files (as a server keeps them) compiled, as the handshake carries them.
let server = {};
let client = {};
const init = () => {
  server = Protobuf.parse(config.server);
  client = Protobuf.parse(config.client);
  Protobuf.init({ encoderProtos: server, decoderProtos: client });
};
init();

const encodeBody = (route, msg) => {
  if (server[String(route)]) return Protobuf.encode(String(route), msg);
  return strencode(JSON.stringify(msg));
};
const decodeBody = (route, body) => {
  if (client[String(route)]) return Protobuf.decode(String(route), body);
  return JSON.parse(strdecode(body));
};
const send = (bytes) => { if (current) current.write(Buffer.from(bytes)); };
const jsonPackage = (type, msg) => Package.encode(type, msg === null ? null : strencode(JSON.stringify(msg)));

function onPackage(socket, type, body) {
  if (type === Package.TYPE_HANDSHAKE) {
    const hello = JSON.parse(strdecode(body));
    emit({ ev: 'hello', msg: hello });
    if (config.closeOnHello) { socket.destroy(); return; }
    if (config.badHandshake) { send(Package.encode(Package.TYPE_HANDSHAKE, strencode('{"code": 200, "sys":'))); return; }
    const answer = { code: config.code,
                     sys: { heartbeat: config.heartbeat, dictVersion: 'd1', useDict: false, type: 'peer', version: '1',
                            protos: { server: JSON.stringify(server), client: JSON.stringify(client),
                                      version: 'p1' } },
                     user: { lv: config.lv } };
    send(jsonPackage(Package.TYPE_HANDSHAKE, answer));
  } else if (type === Package.TYPE_HANDSHAKE_ACK) {
    emit({ ev: 'ack' });
  } else if (type === Package.TYPE_HEARTBEAT) {
    emit({ ev: 'heartbeat', body: body ? strdecode(body) : '' });
    if (!stalled) send(Package.encode(Package.TYPE_HEARTBEAT, null));
  } else if (type === Package.TYPE_DATA) {
    const m = Message.decode(body);
    let msg = null;
    try { msg = decodeBody(m.route, m.body); } catch (e) { msg = { undecodable: String(e.message || e) }; }
    if (m.type === Message.TYPE_REQUEST) {
      emit({ ev: 'request', id: m.id, route: m.route, msg });
      if (stalled) return;
      const reply = config.responses[String(m.route)] || { echo: msg };
      send(Package.encode(Package.TYPE_DATA,
                          Message.encode(m.id, Message.TYPE_RESPONSE, 0, null, encodeBody(m.route, reply))));
    } else {
      emit({ ev: 'notify', route: m.route, msg });
    }
  } else {
    emit({ ev: 'package', type });
  }
}

const listener = net.createServer((socket) => {
  if (current) current.destroy();
  current = socket;
  socket.setNoDelay(true);
  emit({ ev: 'connection' });
  let pending = Buffer.alloc(0);
  socket.on('data', (chunk) => {
    pending = Buffer.concat([pending, chunk]);
    while (pending.length >= 4) {
      const length = (pending[1] << 16) | (pending[2] << 8) | pending[3];
      if (pending.length < 4 + length) break;
      const type = pending[0];
      const body = pending.subarray(4, 4 + length);
      pending = pending.subarray(4 + length);
      try { onPackage(socket, type, Buffer.from(body)); } catch (e) { emit({ ev: 'error', text: String(e) }); }
    }
  });
  socket.on('error', () => {});
  socket.on('close', () => {
    if (current === socket) current = null;
    emit({ ev: 'end' });
  });
});

listener.listen(0, host, () => emit({ ev: 'listening', port: listener.address().port }));

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  if (!line.trim()) return;
  let c;
  try { c = JSON.parse(line); } catch (e) { emit({ ev: 'error', text: 'bad command' }); return; }
  switch (c.cmd) {
    case 'push': {
      const compress = typeof c.route === 'number' ? 1 : 0;
      send(Package.encode(Package.TYPE_DATA, Message.encode(0, Message.TYPE_PUSH, compress, c.route,
                                                            encodeBody(c.route, c.msg))));
      break;
    }
    case 'batch':
      send(Package.encode(Package.TYPE_DATA, Message.encode(0, Message.TYPE_PUSH, 1, 10009,
                                                            strencode(JSON.stringify({ packages: c.packages })))));
      break;
    case 'kick':
      send(jsonPackage(Package.TYPE_KICK, c.reason !== undefined ? { reason: c.reason } : { code: c.code }));
      break;
    case 'close': if (current) current.destroy(); break;
    case 'stall': stalled = c.on !== false; break;
    case 'raw': send(Buffer.from(c.hex, 'hex')); break;
    case 'config': Object.assign(config, c.config || {}); init(); break;
    default: emit({ ev: 'error', text: 'unknown command ' + c.cmd });
  }
  emit({ ev: 'done', cmd: c.cmd });
});
process.stdin.on('end', () => process.exit(0));
