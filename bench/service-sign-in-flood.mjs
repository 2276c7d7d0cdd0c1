// The stand-in service under a flood of password guesses at made-up names, 64 in flight (each
// answer brings the next guess): how long the page's first load (the document, its scripts, its
// preloaded modules and its stylesheet, fetched six at a time as a browser does) and the owner's
// password sign-in take, against the same requests with nothing else going on. The service runs
// in a process of its own, as it does beside the desktop. Prints the ratios last.
//   node bench/service-sign-in-flood.mjs [dist directory] [service directory] [rounds]
//   (run `npm run build:web` first; the service directory, by default this checkout's service/,
//   lets the same run measure another checkout's service)
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { Agent, request } from 'node:http';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const dist = resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'dist'));
const serviceDir = resolve(process.argv[3] ?? join(import.meta.dirname, '..', 'service'));
const ROUNDS = Number(process.argv[4] ?? 15);
const IN_FLIGHT = 64;
const BROWSER_CONNECTIONS = 6;
const OWNER = { name: '林', username: 'lin_01', password: 'correct horse battery', owner: true };

const html = readFileSync(join(dist, 'index.html'), 'utf8');
const pageFiles = ['/'];
for (const [, path] of html.matchAll(/<script[^>]*\bsrc="(\/[^"]+)"/g)) pageFiles.push(path);
for (const [, path] of html.matchAll(/<link[^>]*\brel="(?:modulepreload|stylesheet)"[^>]*\bhref="(\/[^"]+)"/g)) pageFiles.push(path);

/** Starts the service in a child process on a fresh data directory; answers its port and a stop. */
async function startService() {
  const root = mkdtempSync(join(tmpdir(), 'tarnwey-flood-'));
  const serverModule = pathToFileURL(join(serviceDir, 'http', 'server.mjs')).href;
  const script = `
    const { startServer } = await import(${JSON.stringify(serverModule)});
    const server = await startServer({ dataDir: ${JSON.stringify(join(root, 'data'))}, distDir: ${JSON.stringify(dist)},
      scenario: { seed: 'empty', users: [${JSON.stringify(OWNER)}] } });
    console.log(server.url);
    process.stdin.on('end', () => server.close().then(() => process.exit(0)));
    process.stdin.resume();`;
  const child = spawn(process.execPath, ['--input-type=module', '-e', script], { stdio: ['pipe', 'pipe', 'inherit'] });
  const url = await new Promise((done, fail) => {
    child.stdout.once('data', (chunk) => done(String(chunk).trim()));
    child.once('exit', (code) => fail(new Error(`the service ended (${code})`)));
  });
  return {
    port: Number(new URL(url).port),
    stop: async () => {
      child.stdin.end();
      await new Promise((done) => child.once('exit', done));
      rmSync(root, { recursive: true, force: true });
    },
  };
}

function send(agent, port, { method = 'GET', path, body }) {
  return new Promise((done, fail) => {
    const payload = body === undefined ? undefined : JSON.stringify(body);
    const outgoing = request({
      agent, host: '127.0.0.1', port, method, path,
      headers: payload === undefined ? {} : { 'Content-Type': 'application/json', 'X-Tarnwey-Request': '1' },
    }, (response) => {
      response.on('data', () => {});
      response.on('end', () => done(response.statusCode));
    });
    outgoing.on('error', fail);
    outgoing.end(payload);
  });
}

async function timed(work) {
  const start = performance.now();
  const result = await work();
  return { ms: performance.now() - start, result };
}

/** The page's first load, six files at a time. */
function loadPage(agent, port) {
  return timed(async () => {
    const queue = [...pageFiles];
    const statuses = [];
    await Promise.all(Array.from({ length: BROWSER_CONNECTIONS }, async () => {
      while (queue.length > 0) statuses.push(await send(agent, port, { path: queue.shift() }));
    }));
    if (statuses.some((status) => status !== 200)) throw new Error(`page files answered ${statuses}`);
  });
}

const signIn = (agent, port) => timed(() => send(agent, port, { method: 'POST', path: '/api/auth/login', body: { username: OWNER.username, password: OWNER.password } }));

/** Keeps IN_FLIGHT guesses at fresh made-up names going until stopped; counts their answers. */
function flood(port) {
  const agent = new Agent({ keepAlive: true, maxSockets: IN_FLIGHT });
  const answers = new Map();
  let running = true;
  let next = 0;
  const guess = async () => {
    while (running) {
      const status = await send(agent, port, { method: 'POST', path: '/api/auth/login', body: { username: `made-up-${next++}`, password: 'wrong password!' } });
      answers.set(status, (answers.get(status) ?? 0) + 1);
    }
  };
  const guessers = Array.from({ length: IN_FLIGHT }, guess);
  return {
    answers,
    stop: async () => {
      running = false;
      await Promise.all(guessers);
      agent.destroy();
    },
  };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const pause = (ms) => new Promise((done) => setTimeout(done, ms));

/** ROUNDS of one page load and one sign-in, apart; the sign-in's answers counted by status. */
async function measure(port) {
  const agent = new Agent({ keepAlive: true, maxSockets: BROWSER_CONNECTIONS });
  const page = [];
  const owner = [];
  const statuses = new Map();
  for (let round = 0; round < ROUNDS; round += 1) {
    page.push((await loadPage(agent, port)).ms);
    await pause(100);
    const { ms, result } = await signIn(agent, port);
    owner.push(ms);
    statuses.set(result, (statuses.get(result) ?? 0) + 1);
    await pause(100);
  }
  agent.destroy();
  return { page: median(page), pageWorst: Math.max(...page), owner: median(owner), ownerWorst: Math.max(...owner), statuses };
}

const counts = (map) => [...map].sort(([a], [b]) => a - b).map(([status, count]) => `${count}×${status}`).join(', ');
const load = () => loadavg().map((value) => value.toFixed(1)).join(' ');

console.log(`service: ${serviceDir}`);
console.log(`page's first load: ${pageFiles.length} files; ${ROUNDS} rounds each; load average ${load()}`);
const service = await startService();
try {
  await loadPage(new Agent(), service.port);
  const idle = await measure(service.port);
  const flooding = flood(service.port);
  await pause(1_000);
  const busy = await measure(service.port);
  await flooding.stop();
  console.log(`guesses answered during the flood: ${counts(flooding.answers)}`);
  for (const [name, value] of [['idle', idle], ['flood', busy]]) {
    console.log(`${name.padEnd(6)} page ${value.page.toFixed(1)} ms (worst ${value.pageWorst.toFixed(1)}), owner's sign-in ${value.owner.toFixed(1)} ms (worst ${value.ownerWorst.toFixed(1)}; ${counts(value.statuses)})`);
  }
  console.log(`load average ${load()}`);
  console.log(`page flood/idle = ${(busy.page / idle.page).toFixed(2)}; owner's sign-in flood/idle = ${(busy.owner / idle.owner).toFixed(2)}`);
} finally {
  await service.stop();
}
