// The desktop test page: mounted only when a test scenario asks for it ("desktopTestPage"), never
// in a normal run. It records what the page sees inside the desktop window (the theme globals,
// the bridge and its answers, what frames inside it can do, which navigations went nowhere) and
// posts it back; the record is kept as "desktop-test-report.json" in the data directory, where
// the desktop end-to-end tests read it.
//
// Scenario keys:
//   "desktopTestPage":    true: the page is at "/__desktop-test/"; "root": also at "/", in place
//                         of the built page, so the desktop window opens on it.
//   "desktopTestActions": { setLanguage?, foreignOrigin?, bridgeRounds?, fetchRounds?, calls?, notify?,
//                           takeNotificationTarget? }
//                         setLanguage: calls set_desktop_language with that locale;
//                         notify: notify_attention's arguments; the page calls it twice in a row
//                         and reports how long both took (notifyBothMs);
//                         takeNotificationTarget: once done, waits until the page is hidden,
//                         calls notify_attention again once two seconds have passed (phase
//                         "notified-hidden"), then polls take_notification_target until it
//                         answers a target, calls it once more and reports both answers (phase
//                         "taken");
//                         foreignOrigin: another origin ("http://127.0.0.1:port") that an iframe
//                         and a navigation try to reach (default: the next port, no server);
//                         bridgeRounds / fetchRounds: times that many sequential desktop_info
//                         calls and same-origin fetches of "/__desktop-test/ping" (benchmarks);
//                         calls: [{ key, command, args?, locale? }] run one after another before
//                         the frames (with set_desktop_language first when `locale` is given),
//                         each answer posted at once as `calls[key]`; `background: true` starts
//                         the call and goes on, a later `{ key, awaitKey }` records its answer;
//                         `repeat: n, everyMs` makes the call n times, recording every answer
//                         (`untilPhase`: stopping after the first answer in that phase;
//                         `untilValue`: after the first answer of that value);
//                         `stopIfPhase`: the calls end when this answer is in that phase (a
//                         program that restarted itself runs the page again);
//                         sink: an origin ("http://127.0.0.1:port") that also gets every answer
//                         at once, as {key, seq, answer}, for answers given while this service is
//                         gone (an update closes it).
//   "desktopTestStartupProbe": true: the built page at "/" gets one extra same-origin script that
//                         records when the loading screen and the workspace's history rows entered
//                         the document and were first painted, with the page's own timings, and posts them as the
//                         report of phase "startup" (the start-up benchmark).
//   "desktopTestViewProbe": true: the built page at "/" gets one extra same-origin script that
//                         reports what the person sees, each time it changes, as the report of
//                         phase "view": the title in the heading (the open conversation's), the page's visibility
//                         and how many attention checks have been answered (counted here: the page
//                         reads them through a worker, whose requests it cannot observe).
//   "desktopTestDriver":  true: the built page at "/" gets the driver of test-page-driver.mjs, which
//                         does what the test asks in "desktop-test-request.json" and answers in
//                         "desktop-test-driven.json".
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

import { writeJsonAtomically } from '../store/json-file.mjs';
import { contentSecurityPolicy, readInlineScriptDigests } from './content-policy.mjs';
import { SECURITY_HEADERS } from './respond.mjs';
import { DRIVEN_FILE, DRIVER_PROBE, readDriverRequest } from './test-page-driver.mjs';
import { PREFIX, STARTUP_PROBE, VIEW_PROBE } from './test-page-probes.mjs';

const REPORT_FILE = 'desktop-test-report.json';
const MAX_REPORT_BYTES = 256 * 1024;

function send(response, status, type, body) {
  response.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store', 'Content-Length': Buffer.byteLength(body) });
  response.end(body);
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    request.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_REPORT_BYTES) {
        reject(new Error('report too large'));
        request.destroy();
        return;
      }
      chunks.push(chunk);
    });
    request.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    request.on('error', reject);
  });
}

// Runs inside a frame of the test page: what can a frame reach, and what happens to a call it
// forges straight to the message handler (with no token, or a guessed one)?
const FRAME_SCRIPT = `
(async () => {
  const name = new URLSearchParams(location.search).get('name');
  const seen = { frame: name, hasBridge: typeof window.__TARNWEY_BRIDGE__ !== 'undefined',
    hasTheme: typeof window.__TARNWEY_THEME__ !== 'undefined' };
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarnweyBridge;
  seen.hasHandler = Boolean(handler);
  const forge = async (message) => {
    try { return String(await handler.postMessage(message)); } catch (error) { return 'threw: ' + String(error && error.message || error); }
  };
  if (handler) {
    seen.forgedWithoutToken = await forge(JSON.stringify({ command: 'desktop_info', args: {} }));
    seen.forgedWithGuess = await forge(JSON.stringify({ token: '0'.repeat(64), command: 'desktop_info', args: {} }));
  }
  parent.postMessage(seen, '*');
})();`;

function framePage() {
  return `<!doctype html><meta charset="utf-8"><title>frame</title><body>frame<script>${FRAME_SCRIPT}</script></body>`;
}

function testPage(actions) {
  const config = JSON.stringify(actions ?? {}).replace(/</g, '\\u003c');
  return `<!doctype html>
<html><head><meta charset="utf-8"><title>Tarnwey desktop test page</title>
<style>body{font:16px sans-serif;margin:24px}#status{font-size:28px}</style></head>
<body><h1>Tarnwey desktop test page</h1><p id="status">running</p><div id="frames"></div>
<script>
const actions = ${config};
const report = { startedAt: Date.now(), frames: {} };
const status = document.getElementById('status');
const post = (extra) => {
  Object.assign(report, extra);
  return fetch('${PREFIX}report', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(report) });
};
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const bridge = window.__TARNWEY_BRIDGE__;
let sinkSeq = 0;
const toSink = (key, answer) => {
  if (typeof actions.sink !== 'string') return;
  const body = JSON.stringify({ key, seq: sinkSeq++, answer });
  fetch(actions.sink + '/answer', { method: 'POST', mode: 'no-cors', body }).catch(() => {});
};
const call = async (command, args) => {
  try { return { value: await bridge.invoke(command, args) }; } catch (error) { return { error: error }; }
};
window.addEventListener('message', (event) => {
  if (event.data && typeof event.data.frame === 'string') report.frames[event.data.frame] = event.data;
});
const addFrame = (name, src, sandbox) => {
  const frame = document.createElement('iframe');
  if (sandbox !== undefined) frame.setAttribute('sandbox', sandbox);
  frame.src = src;
  frame.id = name;
  document.getElementById('frames').appendChild(frame);
  return frame;
};
// When the page first painted content, on the wall clock (for the start-up benchmark).
const firstPaint = new Promise((resolve) => {
  const seen = (entries) => {
    const entry = entries.find((candidate) => candidate.name === 'first-contentful-paint');
    if (entry) resolve(performance.timeOrigin + entry.startTime);
  };
  try {
    new PerformanceObserver((list) => seen(list.getEntries())).observe({ type: 'paint', buffered: true });
  } catch {}
  seen(performance.getEntriesByType('paint'));
  setTimeout(() => resolve(null), 5000);
});
(async () => {
  report.theme = window.__TARNWEY_THEME__;
  report.themeSession = window.__TARNWEY_THEME_SESSION__;
  report.hasBridge = typeof bridge !== 'undefined';
  report.desktopFlag = Boolean(bridge && bridge.desktop === true);
  report.bridgeWritable = (() => { try { window.__TARNWEY_BRIDGE__ = null; } catch {} return window.__TARNWEY_BRIDGE__ !== bridge; })();
  if (bridge) {
    report.desktopInfo = await call('desktop_info');
    report.unknownCommand = await call('no_such_command');
    report.badArguments = await call('set_desktop_theme', { theme: 7 });
    report.taskCommand = await call('confirm_desktop_startup');
    report.invokeResultType = typeof bridge.invoke('desktop_info').then;
  }
  report.firstContentfulPaintEpochMs = await firstPaint;
  await post({ phase: 'bridge' });

  if (bridge && Array.isArray(actions.calls)) {
    report.calls = {};
    const running = {};
    for (const { key, command, args, locale, background, awaitKey, repeat, everyMs, untilPhase, untilValue, stopIfPhase } of actions.calls) {
      if (typeof locale === 'string') await call('set_desktop_language', { locale });
      if (typeof awaitKey === 'string') {
        report.calls[key] = await running[awaitKey];
        toSink(key, report.calls[key]);
      } else if (background === true) {
        running[key] = call(command, args);
        continue;
      } else if (typeof repeat === 'number') {
        report.calls[key] = [];
        for (let i = 0; i < repeat; i += 1) {
          const answer = await call(command, args);
          report.calls[key].push(answer);
          toSink(key, answer);
          if (typeof untilPhase === 'string' && answer.value && answer.value.phase === untilPhase) break;
          if (untilValue !== undefined && 'value' in answer && answer.value === untilValue) break;
          await wait(everyMs ?? 0);
        }
      } else {
        report.calls[key] = await call(command, args);
        toSink(key, report.calls[key]);
      }
      // The service may be gone meanwhile (an update closes it); the calls go on.
      await post({ phase: 'call:' + key }).catch(() => {});
      const answered = report.calls[key];
      if (typeof stopIfPhase === 'string' && answered && answered.value && answered.value.phase === stopIfPhase) break;
    }
  }

  addFrame('same-origin', '${PREFIX}frame?name=same-origin');
  addFrame('sandboxed', '${PREFIX}frame?name=sandboxed', 'allow-scripts');
  const foreignOrigin = typeof actions.foreignOrigin === 'string' ? actions.foreignOrigin
    : 'http://127.0.0.1:' + (Number(location.port) === 65535 ? 65534 : Number(location.port) + 1);
  const foreign = addFrame('cross-origin', foreignOrigin + '/framed');
  const opened = window.open(location.origin + '${PREFIX}frame?name=popup');
  report.windowOpenGaveWindow = opened !== null && opened !== undefined;
  for (let i = 0; i < 50 && Object.keys(report.frames).length < 2; i += 1) await wait(100);
  await wait(500);
  try { report.crossOriginFrame = foreign.contentWindow.location.href; } catch (error) { report.crossOriginFrame = 'unreadable: cross-origin content loaded'; }

  if (bridge && typeof actions.bridgeRounds === 'number') {
    const started = performance.now();
    for (let i = 0; i < actions.bridgeRounds; i += 1) await bridge.invoke('desktop_info');
    report.bridgeMs = performance.now() - started;
  }
  if (typeof actions.fetchRounds === 'number') {
    const started = performance.now();
    for (let i = 0; i < actions.fetchRounds; i += 1) await (await fetch('${PREFIX}ping')).json();
    report.fetchMs = performance.now() - started;
  }
  if (bridge && typeof actions.setLanguage === 'string') {
    report.setLanguage = await call('set_desktop_language', { locale: actions.setLanguage });
  }
  if (bridge && actions.notify) {
    // What the second may answer depends on the time between the calls, which a busy machine
    // stretches: the page says how long both took.
    const started = performance.now();
    report.notifyFirst = await call('notify_attention', actions.notify);
    report.notifySecond = await call('notify_attention', actions.notify);
    report.notifyBothMs = performance.now() - started;
  }
  await post({ phase: 'frames' });

  // Each of these is refused by the window, so the page stays and can say so afterwards.
  const session = report.startedAt;
  sessionStorage.setItem('desktop-test-session', String(session));
  for (const target of ['https://127.0.0.1:' + location.port + '/', foreignOrigin + '/navigated', 'data:text/html,left']) {
    location.href = target;
    await wait(700);
  }
  report.stillHere = location.href;
  status.textContent = 'done';
  await post({ phase: 'done' });
  if (bridge && actions.takeNotificationTarget) {
    while (document.visibilityState !== 'hidden') await wait(100);
    await wait(2100);
    await post({ phase: 'notified-hidden', notifyHidden: await call('notify_attention', actions.notify) });
    for (;;) {
      const first = await call('take_notification_target');
      if (first.value !== null || first.error) {
        await post({ phase: 'taken', taken: [first, await call('take_notification_target')] });
        break;
      }
      await wait(200);
    }
  }
})().catch((error) => post({ phase: 'failed', failure: String(error && error.stack || error) }));
</script></body></html>`;
}

const PROBES = [
  ['desktopTestStartupProbe', 'startup-probe.js', STARTUP_PROBE],
  ['desktopTestViewProbe', 'view-probe.js', VIEW_PROBE],
  ['desktopTestDriver', 'driver.js', DRIVER_PROBE],
];

async function sendProbedPage(app, request, response, probes) {
  const page = await readFile(join(app.distDir, 'index.html'), 'utf8');
  const tags = probes.map(([, name]) => `<script defer src="${PREFIX}${name}"></script>\n    `).join('');
  const probed = page.replace('<script type="module"', `${tags}<script type="module"`);
  response.writeHead(200, {
    ...SECURITY_HEADERS,
    'Content-Type': 'text/html; charset=utf-8',
    'Content-Length': Buffer.byteLength(probed),
    'Content-Security-Policy': contentSecurityPolicy(readInlineScriptDigests(app.distDir)),
  });
  response.end(request.method === 'HEAD' ? undefined : probed);
}

/** Answers true when it took the request. */
export function desktopTestPageMount(app) {
  const atRoot = app.scenario.desktopTestPage === 'root';
  const actions = app.scenario.desktopTestActions;
  const probes = PROBES.filter(([key]) => app.scenario[key] === true);
  const reportPath = join(app.dataDir, REPORT_FILE);
  // The view the page last reported, with the attention checks answered so far.
  const view = { report: null, attentionChecks: 0 };
  const writeView = () => writeJsonAtomically(reportPath, { ...view.report, attentionChecks: view.attentionChecks });
  if (app.scenario.desktopTestViewProbe === true) {
    app.apiWatchers.push((request, response, url) => {
      if (url.pathname !== '/api/attention/check') return;
      response.once('finish', () => {
        view.attentionChecks += 1;
        if (view.report) writeView();
      });
    });
  }
  return async (request, response, url) => {
    const path = url.pathname;
    if (probes.length > 0 && !atRoot && request.method === 'GET' && (path === '/' || path === '/index.html')) {
      await sendProbedPage(app, request, response, probes);
      return true;
    }
    const probe = request.method === 'GET' && probes.find(([, name]) => path === `${PREFIX}${name}`);
    if (probe) {
      send(response, 200, 'text/javascript; charset=utf-8', probe[2]);
      return true;
    }
    if (request.method === 'GET' && (path === PREFIX || (atRoot && (path === '/' || path === '/index.html')))) {
      send(response, 200, 'text/html; charset=utf-8', testPage(actions));
      return true;
    }
    if (request.method === 'GET' && path === `${PREFIX}frame`) {
      send(response, 200, 'text/html; charset=utf-8', framePage());
      return true;
    }
    if (app.scenario.desktopTestDriver === true && request.method === 'GET' && path === `${PREFIX}request`) {
      const text = await readDriverRequest(app.dataDir);
      if (text === null) send(response, 204, 'text/plain', '');
      else send(response, 200, 'application/json', text);
      return true;
    }
    if (request.method === 'GET' && path === `${PREFIX}ping`) {
      send(response, 200, 'application/json', '{"ok":true}');
      return true;
    }
    if (request.method === 'POST' && path === `${PREFIX}report`) {
      try {
        const report = JSON.parse(await readBody(request));
        if (report?.phase === 'view') {
          view.report = report;
          writeView();
        } else if (report?.phase === 'driven') {
          // Apart from the report, which the view probe rewrites whenever the view changes.
          writeJsonAtomically(join(app.dataDir, DRIVEN_FILE), report);
        } else {
          writeJsonAtomically(reportPath, report);
        }
        send(response, 204, 'text/plain', '');
      } catch {
        send(response, 400, 'text/plain', 'bad report');
      }
      return true;
    }
    return false;
  };
}
