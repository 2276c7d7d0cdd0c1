// The stand-in local service's HTTP side: serves the built page and the "/api" interface on a
// loopback port that it picks itself in 49152–65535.
//
// Keys of "scenario.json" read here (the process-level keys belong to desktop-entry.mjs):
//   "seed":        "demo" (default) or "empty": the records a new data directory starts with;
//                  "empty" has no owner, so a browser sees the first set-up.
//   "records":     an object merged over the seeded workspace records (tasks, workflows, engine,
//                  network, projects, ...) when the data directory is new.
//   "users":       [{ id?, name, username?, password?, owner? }] accounts added when the data
//                  directory is new; passwords are hashed before they are stored.
//   "setupCode":   the one-time set-up code to use instead of a random one.
//   "invitations": [{ code, expiresAt? }] open invitations (valid for 24 hours by default).
//   "faults":      [{ method, path, status, error?, times? }] answers the matching "/api" request
//                  (path below "/api", exact) with that status and {error}; `times` limits how
//                  often (default: always).
//   "delays":      see delays.mjs: a matching "/api" request answers after N ms, or never.
//   "engine":      { stepDelayMs?, streamChunkMs?, chunkCharacters?, remoteRunMs? } the simulated
//                  engine's pacing (milliseconds; characters per streamed piece), and `workflow`
//                  (see engine/workflow-runner.mjs): the plan and the failures of workflow rounds.
//   "modelSettings": see model-settings.mjs (catalogue, busy, check outcome and pacing).
//   "nodeActivity":  see node-activity.mjs (seeded knowledge entries, incomplete samples).
//   "knowledge":   the knowledge library's simulated Brains, seed entries and pacing (knowledge-routes.mjs).
//   "resourceStatuses": statuses the resource directory's rebuild gives named machines (resource-routes.mjs).
//   "testControl": true enables, without a session (the request mark is still needed), never in a
//                  normal run:
//                    POST "/api/test/events" {event, data}: sends one live event to every stream;
//                    POST "/api/test/expire-sessions" {userId?}: ends sessions and their streams;
//                    POST "/api/test/stream-failure" {status?=503, count?=1}: cuts the streams and
//                      answers the next `count` stream requests with `status`;
//                    POST "/api/test/task-message" {taskID, message: {id?, role?, text}}: sets a
//                      task's message text in the records and streams it as "task-stream".
//                    POST "/api/test/long-reply" {taskID?, replyBytes?, batches?, intervalMs?}:
//                      streams the long reply of seed/long-conversation.mjs into a task.
//   "longConversation": see seed/long-conversation.mjs.
//   "manyConversations": see seed/many-conversations.mjs (a long finished history for scale runs).
//   "desktopUpdate": see desktop-update-routes.mjs (the update lease's answers and exit).
//   "historyCleanup": see history-routes.mjs (a purge or emptying that leaves a failed clean-up).
//   "taskFiles":   see ../files/task-file-store.mjs (routes, remote polls and upload faults).
import { createServer } from 'node:http';
import { mkdirSync } from 'node:fs';

import { SimulatedEngine } from '../engine/simulated-engine.mjs';
import { startLongConversation } from '../seed/long-conversation.mjs';
import { seedDataDirectory } from '../seed/seed-data-directory.mjs';
import { Accounts } from '../store/accounts.mjs';
import { AttentionStore } from '../store/attention.mjs';
import { ModelSettingsStore } from '../store/model-settings.mjs';
import { NodeActivity } from '../store/node-activity.mjs';
import { NodeQueue } from '../store/node-queue.mjs';
import { isoTime } from '../store/records.mjs';
import { WorkspaceStore } from '../store/workspace.mjs';
import { addAttentionRoutes } from './attention-routes.mjs';
import { addAuthRoutes } from './auth-routes.mjs';
import { addContextRoutes } from './context-routes.mjs';
import { addConversationRoutes } from './conversation-routes.mjs';
import { DelayTable, waitOut } from './delays.mjs';
import { addDesktopUpdateRoutes } from './desktop-update-routes.mjs';
import { addDeviceRoutes } from './device-routes.mjs';
import { EventHub } from './events.mjs';
import { addExecutionRequestRoutes } from './execution-request-routes.mjs';
import { addHistoryRoutes } from './history-routes.mjs';
import { FaultTable } from './faults.mjs';
import { addKnowledgeRoutes } from './knowledge-routes.mjs';
import { addLayoutRoutes } from './layout-routes.mjs';
import { addModelSettingsRoutes } from './model-settings-routes.mjs';
import { addNetworkTaskRoutes } from './network-task-routes.mjs';
import { addNodeActivityRoutes } from './node-activity-routes.mjs';
import { addPreferenceRoutes } from './preference-routes.mjs';
import { addPromptTemplateRoutes } from './prompt-template-routes.mjs';
import { addQueueRoutes } from './queue-routes.mjs';
import { hasRequestMark, isTrustedRequest } from './request-guard.mjs';
import { addResourceRoutes } from './resource-routes.mjs';
import { DEFAULT_BODY_LIMIT, HttpError, readJsonBody, SIGNED_OUT_BODY_LIMIT, sendError, sendFailure, sendJson } from './respond.mjs';
import { Router } from './router.mjs';
import { Sessions } from './sessions.mjs';
import { SignInThrottle } from './sign-in-throttle.mjs';
import { addSnapshotRoutes } from './snapshot-routes.mjs';
import { addTaskFileRoutes } from './task-file-routes.mjs';
import { serveStatic } from './static-files.mjs';
import { addTestControlRoutes } from './test-control.mjs';
import { addWorkflowRoutes } from './workflow-routes.mjs';
import { texts } from './texts.mjs';

const FIRST_PORT = 49152;
const LAST_PORT = 65535;
const SESSION_SWEEP_MS = 60_000;

function listenOnFreePort(server, host) {
  return new Promise((resolve, reject) => {
    let attempts = 0;
    const tryPort = () => {
      attempts += 1;
      const port = FIRST_PORT + Math.floor(Math.random() * (LAST_PORT - FIRST_PORT + 1));
      const onError = (error) => {
        server.off('listening', onListening);
        if (error.code === 'EADDRINUSE' && attempts < 200) tryPort();
        else reject(error);
      };
      const onListening = () => {
        server.off('error', onError);
        resolve(server.address().port);
      };
      server.once('error', onError);
      server.once('listening', onListening);
      server.listen(port, host);
    };
    tryPort();
  });
}

function buildRouter(scenario) {
  const router = new Router();
  addAuthRoutes(router);
  router.add('GET', '/events', ({ app, request, response, session }) => {
    app.events.attach(request, response, session);
  }, { plain: true });
  addSnapshotRoutes(router);
  addConversationRoutes(router);
  addPreferenceRoutes(router);
  addHistoryRoutes(router);
  addLayoutRoutes(router);
  addContextRoutes(router);
  addQueueRoutes(router);
  addNetworkTaskRoutes(router);
  addDeviceRoutes(router);
  addModelSettingsRoutes(router);
  addNodeActivityRoutes(router);
  addAttentionRoutes(router);
  addExecutionRequestRoutes(router);
  addKnowledgeRoutes(router);
  addResourceRoutes(router);
  addTaskFileRoutes(router);
  addDesktopUpdateRoutes(router);
  addPromptTemplateRoutes(router);
  addWorkflowRoutes(router);
  if (scenario.testControl === true) addTestControlRoutes(router);
  return router;
}

async function handleApi(app, request, response, url) {
  const path = url.pathname.slice('/api'.length) || '/';
  const { route, params, methodMismatch } = app.router.match(request.method, path);
  if (!route) {
    if (methodMismatch) sendError(response, 405, texts.methodNotAllowed);
    else sendError(response, 404, texts.notFound);
    return;
  }
  if (!route.plain && !hasRequestMark(request)) {
    sendError(response, 403, texts.missingRequestMark);
    return;
  }
  const session = app.sessions.of(request);
  const user = session ? app.accounts.findUser(session.userId) : undefined;
  if (route.signedIn && !user) {
    sendError(response, 401, texts.notSignedIn);
    return;
  }
  const delay = app.delays.take(request.method, path);
  if (delay && !(await waitOut(delay, response))) return;
  const fault = app.faults.take(request.method, path);
  if (fault) {
    request.resume();
    sendError(response, fault.status, fault.error ?? texts.internalError);
    return;
  }
  const context = { app, request, response, url, params, session, user, headers: {}, body: undefined };
  try {
    if (request.method === 'POST') context.body = await readJsonBody(request, route.signedIn ? DEFAULT_BODY_LIMIT : SIGNED_OUT_BODY_LIMIT);
    const value = await route.handler(context);
    if (route.plain) return;
    sendJson(response, 200, value === undefined ? {} : value, context.headers);
  } catch (failure) {
    if (!(failure instanceof HttpError)) {
      process.stderr.write(`stand-in: ${request.method} ${path} failed: ${failure?.stack ?? failure}\n`);
    }
    if (!response.headersSent) sendFailure(response, failure);
    else response.destroy();
  }
}

/**
 * Starts the HTTP server.
 * @param {{ dataDir: string, distDir: string, scenario: object,
 *           saveTimers?: { setTimeout: typeof setTimeout, clearTimeout: typeof clearTimeout },
 *           signInClock?: () => number, signInPlaces?: number, clock?: () => number }} options
 *   saveTimers: the timers that delay the workspace's coalesced writes (tests hold them);
 *   signInClock, signInPlaces: the monotonic clock of the password sign-in's back-off (tests move
 *   it) and its places for names that belong to no account;
 *   clock: the time of the records and of the attention centre (tests move it).
 * @returns {Promise<{ url: string, close: () => Promise<void> }>}
 */
export async function startServer({ dataDir, distDir, scenario, saveTimers = {}, signInClock, signInPlaces, clock = Date.now }) {
  scenario = scenario !== null && typeof scenario === 'object' ? scenario : {};
  mkdirSync(dataDir, { recursive: true });
  const host = '127.0.0.1';
  const accounts = new Accounts(dataDir, { setupCode: scenario.setupCode });
  const app = {
    dataDir,
    distDir,
    scenario,
    port: 0,
    router: buildRouter(scenario),
    now: clock,
    accounts,
    workspace: new WorkspaceStore(dataDir, saveTimers),
    events: new EventHub(),
    faults: new FaultTable(scenario.faults),
    delays: new DelayTable(scenario.delays),
    sessions: undefined,
    signInThrottle: new SignInThrottle({ isAccount: (name) => accounts.hasUsername(name), now: signInClock, capacity: signInPlaces }),
    attention: new AttentionStore(dataDir),
  };
  // Every change is saved before it is announced, so a page that reloads sees it; the attention
  // centre sees each one, so what moved into an attention kind is news.
  app.commit = (event = 'update') => {
    app.workspace.save();
    app.attention.observe(app.workspace.record);
    app.events.broadcast(event, {});
  };
  app.queue = new NodeQueue(() => app.workspace.record.nodeQueue, () => isoTime(app.now()));
  app.engine = new SimulatedEngine(app, scenario.engine ?? {});
  app.modelSettings = new ModelSettingsStore(app, scenario.modelSettings ?? {});
  app.activity = new NodeActivity(app, scenario.nodeActivity ?? {});
  if (!(await seedDataDirectory(app))) app.engine.recoverAfterRestart();
  // What the records hold at the start is known, not news.
  app.attention.observe(app.workspace.record);
  startLongConversation(app, scenario.longConversation);
  // Handlers for pages mounted beside the built page; each answers true when it took the request.
  const mounts = [];
  // Test scenarios' watchers of the service's own requests; they never answer one.
  app.apiWatchers = [];
  // Desktop test page: test scenarios only ("desktopTestPage"), never in a normal run.
  if (scenario.desktopTestPage === true || scenario.desktopTestPage === 'root') mounts.push((await import('./test-page.mjs')).desktopTestPageMount(app));

  const server = createServer((request, response) => {
    const url = new URL(request.url ?? '/', 'http://127.0.0.1');
    const isApi = url.pathname === '/api' || url.pathname.startsWith('/api/');
    if (!isTrustedRequest(request, app.port)) {
      request.resume();
      if (isApi) sendError(response, 403, texts.untrustedHost);
      else {
        response.writeHead(403, { 'Content-Type': 'text/plain; charset=utf-8' });
        response.end('Forbidden');
      }
      return;
    }
    if (isApi) {
      for (const watch of app.apiWatchers) watch(request, response, url);
      void handleApi(app, request, response, url);
      return;
    }
    void (async () => {
      for (const mount of mounts) {
        if (await mount(request, response, url)) return;
      }
      await serveStatic(request, response, url, distDir);
    })().catch(() => {
      if (!response.headersSent) sendError(response, 500, texts.internalError);
      else response.destroy();
    });
  });

  app.port = await listenOnFreePort(server, host);
  app.sessions = new Sessions(app.port);
  app.sessions.onExpire((ended) => app.events.disconnect(ended));
  const sweeper = setInterval(() => app.sessions.sweep(), SESSION_SWEEP_MS);
  sweeper.unref();
  app.accounts.ensureSetupCode();

  return {
    url: `http://${host}:${app.port}`,
    close: () => new Promise((resolve) => {
      clearInterval(sweeper);
      app.engine.close();
      app.modelSettings.close();
      app.events.close();
      app.workspace.flush();
      server.closeAllConnections?.();
      server.close(() => resolve());
    }),
  };
}
