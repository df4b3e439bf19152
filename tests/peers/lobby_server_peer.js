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
//
// Play mode (configuration "play": {battleServer, battleHost, players, timeLimit}, or --play on the
// command line with the battle test server's path after it): many clients at once, and the routes
// the client's Lua UI plays with, as JSON payloads:
//   101 login {deviceId}            -> {code: 200, chief: {uid, name}} (one uid per device id)
//   201 match {mode: "pvp"|"pve"}   -> {code: 200, matching: true}; once a PvP pair (or one PvE
//                                      player) waits, a battle test server is started for them and
//                                      each gets the push 3001 {roomId, battleHost, battlePort, battleType}
//   202 cancel {}                   -> {code: 200, matching: false}
// Other routes are echoed. "kick" then takes {uid} to pick the client (the last one otherwise), and
// {"ev":"login","uid"...}, {"ev":"match",...} lines tell what happened.
const net = require('net');
const { spawn } = require('child_process');
const readline = require('readline');
const { Package, Message, strencode, strdecode } = require('pomelo-protocol');
const Protobuf = require('pomelo-protobuf');

const host = process.argv[2] || '127.0.0.1';
const playArg = process.argv[3] === '--play';
const config = Object.assign({ heartbeat: 3, lv: 1009, code: 200, server: {}, client: {}, responses: {} },
                             process.argv[3] && !playArg ? JSON.parse(process.argv[3]) : {});
if (playArg) config.play = { battleServer: process.argv[4], port: Number(process.argv[5] || 0) };
const play = config.play ? Object.assign({ battleHost: '127.0.0.1', timeLimit: 600, port: 0 }, config.play) : null;
let current = null;
const sessions = new Set();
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
const sendTo = (socket, bytes) => { if (socket && !socket.destroyed) socket.write(Buffer.from(bytes)); };
const send = (bytes) => sendTo(current, bytes);
const jsonPackage = (type, msg) => Package.encode(type, msg === null ? null : strencode(JSON.stringify(msg)));

function onPackage(socket, type, body) {
  const send = (bytes) => sendTo(socket, bytes);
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
      const reply = (play && playReply(socket, m.route, msg)) || config.responses[String(m.route)] || { echo: msg };
      send(Package.encode(Package.TYPE_DATA,
                          Message.encode(m.id, Message.TYPE_RESPONSE, 0, null, encodeBody(m.route, reply))));
    } else {
      emit({ ev: 'notify', route: m.route, msg });
    }
  } else {
    emit({ ev: 'package', type });
  }
}

// Play mode: the players by device id, those waiting for a match, the battles started.
const uids = new Map();
const waiting = { pvp: [], pve: [] };
let nextUid = 70001;
let nextRoom = 1;
const pushTo = (socket, route, msg) =>
  sendTo(socket, Package.encode(Package.TYPE_DATA, Message.encode(0, Message.TYPE_PUSH, 1, route, encodeBody(route, msg))));

const battles = new Set();
// The battle servers end with the lobby.
for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, () => {
    for (const battle of battles) battle.kill();
    process.exit(0);
  });
}

function startBattle(mode, players) {
  const roomId = nextRoom++;
  // A battle login carries the player's uid and, as its token, the room id.
  const args = ['--port', '0', '--tokens', String(roomId), '--players', String(mode === 'pvp' ? 2 : 1),
                '--time-limit', String(play.timeLimit)];
  const battle = spawn(play.battleServer, args, { stdio: ['ignore', 'pipe', 'inherit'] });
  battles.add(battle);
  let out = '';
  battle.stdout.on('data', (chunk) => {
    out += chunk.toString();
    const found = /^PORT (\d+)$/m.exec(out);
    if (!found || battle.announced) return;
    battle.announced = true;
    const push = { roomId, battleHost: play.battleHost, battlePort: Number(found[1]), battleType: mode === 'pvp' ? 1 : 2 };
    emit({ ev: 'match', mode, roomId, port: push.battlePort, uids: players.map((p) => p.uid) });
    for (const p of players) pushTo(p.socket, 3001, push);
  });
  battle.on('error', (e) => emit({ ev: 'error', text: 'battle server: ' + e.message }));
  battle.on('exit', (code) => {
    battles.delete(battle);
    emit({ ev: 'battle-exit', roomId, code });
  });
}

function playReply(socket, route, msg) {
  if (route === 101) {
    const device = String((msg && msg.deviceId) || 'anonymous');
    if (!uids.has(device)) uids.set(device, nextUid++);
    socket.uid = uids.get(device);
    emit({ ev: 'login', uid: socket.uid, deviceId: device });
    return { code: 200, chief: { uid: socket.uid, name: 'Player ' + socket.uid } };
  }
  if (route === 201) {
    const mode = msg && msg.mode === 'pve' ? 'pve' : 'pvp';
    if (!socket.uid) return { code: 500, error: 'not logged in' };
    const queue = waiting[mode];
    if (!queue.some((p) => p.socket === socket)) queue.push({ socket, uid: socket.uid });
    const needed = mode === 'pvp' ? 2 : 1;
    // The reply goes out before the push of the battle found.
    if (queue.length >= needed) setImmediate(() => startBattle(mode, queue.splice(0, needed)));
    return { code: 200, matching: true, mode };
  }
  if (route === 202) {
    for (const mode of Object.keys(waiting)) waiting[mode] = waiting[mode].filter((p) => p.socket !== socket);
    return { code: 200, matching: false };
  }
  return null;
}

const listener = net.createServer((socket) => {
  if (current && !play) current.destroy();
  current = socket;
  sessions.add(socket);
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
    sessions.delete(socket);
    for (const mode of Object.keys(waiting)) waiting[mode] = waiting[mode].filter((p) => p.socket !== socket);
    if (current === socket) current = null;
    emit({ ev: 'end' });
  });
});

listener.listen(play ? play.port : 0, host, () => emit({ ev: 'listening', port: listener.address().port }));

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
    case 'kick': {
      let target = current;
      if (c.uid !== undefined) target = [...sessions].find((socket) => socket.uid === c.uid) || null;
      if (!target) { emit({ ev: 'error', text: 'no client to kick' }); break; }
      sendTo(target, jsonPackage(Package.TYPE_KICK, c.reason !== undefined ? { reason: c.reason } : { code: c.code }));
      break;
    }
    case 'close': if (current) current.destroy(); break;
    case 'stall': stalled = c.on !== false; break;
    case 'raw': send(Buffer.from(c.hex, 'hex')); break;
    case 'config': Object.assign(config, c.config || {}); init(); break;
    default: emit({ ev: 'error', text: 'unknown command ' + c.cmd });
  }
  emit({ ev: 'done', cmd: c.cmd });
});
// A play server started by a person (stdin not a pipe) keeps running without commands; one fed by a
// pipe, as in tests, ends with it and takes its battle servers along.
const fedByPipe = require('fs').fstatSync(0).isFIFO();
process.stdin.on('end', () => {
  if (playArg && !fedByPipe) return;
  for (const battle of battles) battle.kill();
  process.exit(0);
});
