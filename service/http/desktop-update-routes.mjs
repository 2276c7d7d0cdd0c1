// The desktop's update lease: "prepare" grants a lease while nothing runs, "commit" closes the
// service for the install (its record "update-shutdown.json" left in the data directory, exit 0),
// "cancel" forgets the lease. Every request needs the request mark and the desktop token that
// this service wrote ("desktop-auth-token.txt").
//
// Scenario key "desktopUpdate" (tests only), each member optional:
//   "prepare", "commit", "cancel": { status?, body? (raw text answered as it is), delayMs?,
//                  reset? (the connection is cut before any answer) } replaces that step's answer;
//   "record":    "missing" | "foreign" (another lease) | "oversized" (1,025 bytes) | "fifo":
//                what commit leaves in place of the shutdown record;
//   "exitCode":  the status commit exits with (default 0); "noExit": true keeps running;
//   "log":       false: no request log (unit tests, whose working directory is the repository).
// Each request that carries the request mark and the desktop token is logged as one JSON line
// {step, headers, body} in "desktop-update-log.jsonl" of the working directory (the runtime
// folder), outside the data directory; the token header is logged as "matched", not its value.
// Requests refused for want of them are not logged, so callers without the token cannot grow it.
import { execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { appendFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { readDesktopToken, tokensMatch } from './auth-routes.mjs';

const LOG_FILE = 'desktop-update-log.jsonl';

function reply(response, status, value) {
  const text = typeof value === 'string' ? value : JSON.stringify(value);
  response.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(text) });
  response.end(text);
}

function leaveShutdownRecord(app, lease, version, kind) {
  const path = join(app.dataDir, 'update-shutdown.json');
  rmSync(path, { force: true });
  if (kind === 'missing') return;
  if (kind === 'fifo') {
    execFileSync('mkfifo', [path]);
    return;
  }
  const record = { closed: true, lease: kind === 'foreign' ? randomUUID() : lease, version };
  let text = JSON.stringify(record);
  if (kind === 'oversized') text = text.padEnd(1025, ' ');
  writeFileSync(path, text);
}

// A request that passed the checks, as one line of the log: the token it carried is written as
// "matched", never as its value, and no other credential is kept.
function logRequest(step, headers, body) {
  const logged = { ...headers, 'x-tarnwey-desktop-token': 'matched' };
  delete logged.cookie;
  delete logged.authorization;
  appendFileSync(join(process.cwd(), LOG_FILE), `${JSON.stringify({ step, headers: logged, body })}\n`);
}

const NO_BLOCKERS = { tasks: 0, queues: 0, workflows: 0, remoteTasks: 0, brainTasks: 0, transfers: 0, operations: 0, modelChecks: 0 };

export function addDesktopUpdateRoutes(router) {
  const state = { lease: undefined, version: undefined };
  for (const step of ['prepare', 'commit', 'cancel']) {
    // The server has read the JSON body (a small one: these routes need no session).
    router.add('POST', `/desktop-update/${step}`, async ({ app, request, response, body }) => {
      const settings = app.scenario.desktopUpdate ?? {};
      const override = settings[step];
      if (override?.delayMs) await new Promise((done) => setTimeout(done, override.delayMs));
      if (override?.reset) {
        request.socket.destroy();
        return;
      }
      if (request.headers['x-tarnwey-request'] !== '1' || !tokensMatch(request.headers['x-tarnwey-desktop-token'], readDesktopToken(app.dataDir))) {
        reply(response, 403, { error: 'forbidden' });
        return;
      }
      if (settings.log !== false) logRequest(step, request.headers, body);
      if (override && (override.status !== undefined || override.body !== undefined)) {
        reply(response, override.status ?? 200, override.body ?? {});
        return;
      }
      if (step === 'prepare') {
        if (typeof body?.version !== 'string') return reply(response, 400, { error: 'version' });
        const blockers = { ...NO_BLOCKERS, ...app.engine.blockers() };
        if (Object.values(blockers).some((count) => count > 0)) return reply(response, 200, { ready: false, lease: null, blockers });
        state.lease = randomUUID();
        state.version = body.version;
        return reply(response, 200, { ready: true, lease: state.lease, blockers: NO_BLOCKERS });
      }
      if (typeof body?.lease !== 'string' || body.lease !== state.lease) return reply(response, 409, { error: 'lease' });
      if (step === 'cancel') {
        state.lease = undefined;
        return reply(response, 200, {});
      }
      reply(response, 200, {});
      response.on('finish', () => {
        leaveShutdownRecord(app, state.lease, state.version, settings.record);
        if (settings.noExit === true) return;
        setTimeout(() => process.exit(Number.isInteger(settings.exitCode) ? settings.exitCode : 0), 20);
      });
    }, { signedIn: false, plain: true });
  }
}
