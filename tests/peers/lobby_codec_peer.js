'use strict';
// An independent implementation of the lobby package, message and schema codec (the npm packages
// pomelo-protocol and pomelo-protobuf), acting as the lobby server for the codec's interop test and
// benchmark. Reads one JSON request on stdin and writes one JSON answer on stdout.
//   {"server": {...}, "client": {...}, "cases": [{"op": ..., ...}]}  -> {"results": [...]}
//   {"server": {...}, "client": {...}, "bench": {"route": "1001", "msg": {...}, "iterations": N}}
//       -> {"encodeSeconds": s, "decodeSeconds": s, "iterations": N}
const { Package, Message, strencode, strdecode } = require('pomelo-protocol');
const Protobuf = require('pomelo-protobuf');

function readStdin() {
  const chunks = [];
  const fd = 0;
  const buf = Buffer.alloc(65536);
  for (;;) {
    let n = 0;
    try {
      n = require('fs').readSync(fd, buf, 0, buf.length, null);
    } catch (e) {
      if (e.code === 'EAGAIN') continue;
      if (e.code === 'EOF') break;
      throw e;
    }
    if (n === 0) break;
    chunks.push(Buffer.from(buf.subarray(0, n)));
  }
  return Buffer.concat(chunks).toString('utf8');
}

const hex = (bytes) => Buffer.from(bytes).toString('hex');
const fromHex = (text) => Buffer.from(text, 'hex');

function run(request) {
  const server = request.server || {};
  const client = request.client || {};
  // As the server: encodes with the server table, decodes the client's messages with the client table.
  Protobuf.init({ encoderProtos: server, decoderProtos: client });

  const encodeBody = (route, msg) => {
    if (server[String(route)]) return Protobuf.encode(String(route), msg);
    return strencode(JSON.stringify(msg));
  };

  if (request.bench) {
    const { route, msg, iterations } = request.bench;
    // The bench decodes what it encodes: decoder table = encoder table.
    Protobuf.init({ encoderProtos: server, decoderProtos: server });
    let bytes = null;
    let t0 = process.hrtime.bigint();
    for (let i = 0; i < iterations; i++) bytes = Protobuf.encode(route, msg);
    const encodeNs = Number(process.hrtime.bigint() - t0);
    let decoded = null;
    t0 = process.hrtime.bigint();
    for (let i = 0; i < iterations; i++) decoded = Protobuf.decode(route, bytes);
    const decodeNs = Number(process.hrtime.bigint() - t0);
    return { encodeSeconds: encodeNs / 1e9, decodeSeconds: decodeNs / 1e9, iterations, bytes: hex(bytes),
             decoded };
  }

  const results = request.cases.map((c) => {
    try {
      switch (c.op) {
        case 'decodePackage': {  // a package the client sent
          const pkg = Package.decode(fromHex(c.package));
          const out = { type: pkg.type };
          if (pkg.type !== Package.TYPE_DATA) {
            out.msg = pkg.body && pkg.body.length ? JSON.parse(strdecode(pkg.body)) : null;
            return out;
          }
          const m = Message.decode(pkg.body);
          out.messageType = m.type;
          out.id = m.id;
          out.route = m.route;
          out.msg = client[String(m.route)] ? Protobuf.decode(String(m.route), m.body)
                                            : JSON.parse(strdecode(m.body));
          return out;
        }
        case 'encodeRequest': {  // as a client would: the client table encodes
          Protobuf.init({ encoderProtos: client, decoderProtos: server });
          try {
            const body = client[String(c.route)] ? Protobuf.encode(String(c.route), c.msg)
                                                 : strencode(JSON.stringify(c.msg));
            return { package: hex(Package.encode(Package.TYPE_DATA,
                                                 Message.encode(c.id, Message.TYPE_REQUEST, 1, c.route, body))) };
          } finally {
            Protobuf.init({ encoderProtos: server, decoderProtos: client });
          }
        }
        case 'encodeResponse': {
          const body = encodeBody(c.route, c.msg);
          return { package: hex(Package.encode(Package.TYPE_DATA,
                                               Message.encode(c.id, Message.TYPE_RESPONSE, 0, null, body))) };
        }
        case 'encodePush': {
          const body = encodeBody(c.route, c.msg);
          const compress = typeof c.route === 'number' ? 1 : 0;
          return { package: hex(Package.encode(Package.TYPE_DATA,
                                               Message.encode(0, Message.TYPE_PUSH, compress, c.route, body))) };
        }
        case 'encodePackage': {  // a bare JSON package (handshake, heartbeat, kick)
          const body = c.msg === null ? null : strencode(JSON.stringify(c.msg));
          return { package: hex(Package.encode(c.type, body)) };
        }
        default:
          return { error: 'unknown op ' + c.op };
      }
    } catch (e) {
      return { error: String(e && e.message ? e.message : e) };
    }
  });
  return { results };
}

process.stdout.write(JSON.stringify(run(JSON.parse(readStdin()))));
