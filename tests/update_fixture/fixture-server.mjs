// The release host for the update tests: HTTPS on loopback with a certificate for
// "updates.test" from a throw-away CA, scriptable per path over a plain HTTP control port, and
// logging every request's headers.
//
//   node fixture-server.mjs <work dir> <secret key file>
// prints one line {"port", "controlPort", "ca"} once both servers listen. Control requests
// (JSON bodies, answers JSON):
//   POST /package  {name, version, size, legacy?, content?}   makes and signs a package (`size`
//                                                   random bytes, or the text `content`), serves it
//                                                   at its address's path; answers {url, bytes, sha256, signature}
//   POST /manifest {release, mutate?, notes?, pubDate?, payload?, top?, nesting?}   serves the built
//                                                   manifest at /updates/stable/latest.json
//   POST /route    {path, status?, body?, bodyFile?, contentLength?, extraBytes?, delayMs?,
//                   dripBytes?, dripMs?, resetAfter?, location?}
//   GET  /log      the requests so far: [{path, headers, completed}] (completed: the whole
//                  answer was handed to the connection)
import { execFileSync } from 'node:child_process';
import { createReadStream, mkdirSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createServer as createHttpsServer } from 'node:https';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { HOST, buildManifest, foreignKey, makePackage, packageUrl } from './manifest-builder.mjs';

const [workDir, secretKey] = process.argv.slice(2);
mkdirSync(workDir, { recursive: true });

function makeCertificate() {
  const file = (name) => join(workDir, name);
  const run = (args) => execFileSync('openssl', args, { stdio: 'ignore', timeout: 30000 });
  run(['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '2', '-subj', '/CN=Tarnwey test CA',
    '-keyout', file('ca.key'), '-out', file('ca.pem')]);
  run(['req', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-subj', `/CN=${HOST}`, '-keyout', file('server.key'), '-out', file('server.csr')]);
  writeFileSync(file('server.ext'), `subjectAltName=DNS:${HOST}\n`);
  run(['x509', '-req', '-in', file('server.csr'), '-CA', file('ca.pem'), '-CAkey', file('ca.key'), '-CAcreateserial',
    '-days', '2', '-extfile', file('server.ext'), '-out', file('server.pem')]);
  return { key: readFileSync(file('server.key')), cert: readFileSync(file('server.pem')), ca: file('ca.pem') };
}

const routes = new Map();
const log = [];
const foreignSecret = foreignKey(workDir);
const certificate = makeCertificate();

function readJson(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      try {
        resolve(chunks.length ? JSON.parse(Buffer.concat(chunks).toString('utf8')) : {});
      } catch (error) {
        reject(error);
      }
    });
  });
}

const wait = (ms) => new Promise((done) => setTimeout(done, ms));

async function serveRoute(route, request, response) {
  if (route.delayMs) await wait(route.delayMs);
  const body = route.bodyFile ? null : Buffer.from(route.body ?? '', 'utf8');
  const size = route.bodyFile ? statSync(route.bodyFile).size : body.length;
  const headers = { 'Content-Type': 'application/octet-stream' };
  if (route.location) headers.Location = route.location;
  if (route.contentLength !== 'none') headers['Content-Length'] = String(route.contentLength ?? size + (route.extraBytes ?? 0));
  response.writeHead(route.status ?? 200, headers);
  if (!route.dripBytes && !route.resetAfter) {
    if (route.bodyFile) {
      const stream = createReadStream(route.bodyFile);
      stream.pipe(response, { end: !route.extraBytes });
      if (route.extraBytes) stream.on('end', () => response.end(Buffer.alloc(route.extraBytes, 0x41)));
    } else {
      response.end(route.extraBytes ? Buffer.concat([body, Buffer.alloc(route.extraBytes, 0x41)]) : body);
    }
    return;
  }
  const all = Buffer.concat([route.bodyFile ? readFileSync(route.bodyFile) : body, Buffer.alloc(route.extraBytes ?? 0, 0x41)]);
  const step = route.dripBytes || all.length;
  for (let sent = 0; sent < all.length; sent += step) {
    if (route.resetAfter !== undefined && sent >= route.resetAfter) {
      request.socket.destroy();
      return;
    }
    if (response.destroyed) return;
    response.write(all.subarray(sent, Math.min(sent + step, all.length)));
    if (route.dripMs) await wait(route.dripMs);
  }
  response.end();
}

const server = createHttpsServer({ key: certificate.key, cert: certificate.cert }, (request, response) => {
  const path = new URL(request.url, `https://${HOST}`).pathname;
  const entry = { path, headers: request.headers, completed: false };
  log.push(entry);
  response.on('finish', () => { entry.completed = true; });
  const route = routes.get(path);
  if (!route) {
    response.writeHead(404, { 'Content-Length': '0' });
    response.end();
    return;
  }
  serveRoute(route, request, response).catch(() => request.socket.destroy());
});

const control = createServer(async (request, response) => {
  const reply = (value, status = 200) => {
    const text = JSON.stringify(value);
    response.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text) });
    response.end(text);
  };
  try {
    const url = new URL(request.url, 'http://127.0.0.1');
    if (request.method === 'GET' && url.pathname === '/log') return reply(log);
    const body = await readJson(request);
    if (url.pathname === '/package') {
      const file = join(workDir, body.name ?? `package-${body.version}-${body.size ?? 'content'}.exe`);
      const made = makePackage(file, body.size, secretKey, { legacy: body.legacy, content: body.content });
      const address = packageUrl(body.version);
      routes.set(new URL(address).pathname, { bodyFile: file });
      return reply({ version: body.version, url: address, file, ...made });
    }
    if (url.pathname === '/manifest') {
      let text = buildManifest(body.release, { ...body, secretKey, foreignSecretKey: foreignSecret });
      // A member of arrays nested `nesting` deep, written as text: no JSON writer could.
      if (body.nesting) text = `${text.slice(0, -1)},"nested":${'['.repeat(body.nesting)}${']'.repeat(body.nesting)}}`;
      routes.set('/updates/stable/latest.json', { body: text, ...(body.route ?? {}) });
      return reply({ bytes: Buffer.byteLength(text) });
    }
    if (url.pathname === '/route') {
      routes.set(body.path, { ...(routes.get(body.path) ?? {}), ...body });
      return reply({});
    }
    return reply({ error: 'unknown control request' }, 404);
  } catch (error) {
    return reply({ error: String(error) }, 500);
  }
});

server.listen(0, '127.0.0.1', () => {
  control.listen(0, '127.0.0.1', () => {
    process.stdout.write(JSON.stringify({ port: server.address().port, controlPort: control.address().port, ca: certificate.ca }) + '\n');
  });
});
// The test that started it ends it by closing its input.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
