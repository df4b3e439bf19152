#!/usr/bin/env node
// The hot update's download server for tests and for trying updates by hand: serves a folder over
// HTTP on loopback, honours "Range: bytes=N-", and injects faults on request.
//
//   node download_server.js --root DIR [--port N]     prints "listening PORT" once ready
//
// Faults are set by GET /__fault?mode=M[&match=TEXT][&after=N][&count=K] and apply to the next K
// (default: all) requests whose path contains TEXT (default: every path):
//   none          serve normally
//   nolength      no Content-Length (the body is chunked)
//   ignorerange   answer a Range request with 200 and the whole file
//   drop          close the connection after N body bytes
//   wronglength   announce N more bytes than the file has, send the file, close
//   stall         send N body bytes, then nothing until the client gives up
//   error         answer 500
// GET /__requests lists the requests seen so far (path and Range), as JSON lines.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const args = process.argv.slice(2);
const option = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const root = path.resolve(option('--root', '.'));
const port = Number(option('--port', '0'));

let fault = {mode: 'none', match: '', after: 0, count: Infinity};
const seen = [];

function takeFault(urlPath) {
    if (fault.mode === 'none' || !urlPath.includes(fault.match) || fault.count <= 0) return 'none';
    fault.count -= 1;
    return fault.mode;
}

function resolveFile(urlPath) {
    let decoded;
    try {
        decoded = decodeURIComponent(urlPath);
    } catch (e) {
        return null;
    }
    const full = path.resolve(root, '.' + path.posix.normalize('/' + decoded));
    if (full !== root && !full.startsWith(root + path.sep)) return null;
    return full;
}

const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (url.pathname === '/__fault') {
        const count = url.searchParams.get('count');
        fault = {
            mode: url.searchParams.get('mode') || 'none',
            match: url.searchParams.get('match') || '',
            after: Number(url.searchParams.get('after') || '0'),
            count: count === null ? Infinity : Number(count),
        };
        res.end('ok\n');
        return;
    }
    if (url.pathname === '/__requests') {
        res.end(seen.map((r) => JSON.stringify(r)).join('\n') + '\n');
        return;
    }
    seen.push({path: url.pathname, range: req.headers.range || ''});
    const file = resolveFile(url.pathname);
    let stat;
    try {
        stat = file && fs.statSync(file);
    } catch (e) {
        stat = null;
    }
    if (!stat || !stat.isFile()) {
        res.writeHead(404);
        res.end('not found\n');
        return;
    }
    const mode = takeFault(url.pathname);
    if (mode === 'error') {
        res.writeHead(500);
        res.end('injected failure\n');
        return;
    }
    const data = fs.readFileSync(file);
    let start = 0;
    const range = /^bytes=(\d+)-$/.exec(req.headers.range || '');
    if (range && mode !== 'ignorerange') {
        start = Number(range[1]);
        if (start >= data.length) {
            res.writeHead(416, {'Content-Range': `bytes */${data.length}`});
            res.end();
            return;
        }
    }
    const body = data.subarray(start);
    const headers = {'Content-Type': 'application/octet-stream', 'Accept-Ranges': 'bytes'};
    if (mode !== 'nolength') headers['Content-Length'] = String(mode === 'wronglength' ? body.length + fault.after : body.length);
    if (start > 0) headers['Content-Range'] = `bytes ${start}-${data.length - 1}/${data.length}`;
    res.writeHead(start > 0 ? 206 : 200, headers);
    if (req.method === 'HEAD') {
        res.end();
        return;
    }
    if (mode === 'drop' || mode === 'stall') {
        res.write(body.subarray(0, Math.min(fault.after, body.length)), () => {
            if (mode === 'drop') setTimeout(() => req.socket.destroy(), 20);
        });
        return;  // a stall leaves the socket open until the client gives up
    }
    if (mode === 'wronglength') {
        res.write(body, () => setTimeout(() => req.socket.destroy(), 20));
        return;
    }
    res.end(body);
});

server.listen(port, '127.0.0.1', () => {
    process.stdout.write(`listening ${server.address().port}\n`);
});
process.on('SIGTERM', () => process.exit(0));
