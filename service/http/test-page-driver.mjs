// The desktop test driver: a script added to the built page when a test scenario asks for it
// ("desktopTestDriver"), never in a normal run. It does on the page what a desktop end-to-end test
// asks, one request at a time: the test writes "desktop-test-request.json" into the data directory
// ({ seq, action, ... }), the page reads it through "/__desktop-test/request" and posts its answer
// as a report of phase "driven" with the same `seq`, which the service keeps as
// "desktop-test-driven.json". Keys stay with the test (xdotool, as a person types them); the
// driver clicks, drags files over the page and shows a marker the test looks for on the screen.
//
// Actions:
//   state:  answers { reducedMotion } (whether the page is asked for less motion).
//   wait:   only waits, as every action but state and mark does after its work, for `expect` to
//           show and for `gone` to go.
//   click:  clicks the first shown element that matches `selector` and, when `text` is given,
//           holds it in its text, label or title.
//   drag:   dispatches a `type` drag event ("dragover" unless told) carrying one small text file on
//           the first shown match of `selector`.
//   locate: once the first shown match of `selector` (holding `text`, as for click) shows, answers
//           its centre and its bottom edge in device pixels ({ x, y, bottom }) and its title (null
//           without one), at once, so that the test's pointer can be on it the moment it appears.
//   mark:   once the page's view transition and animations have ended, shows a square of `colour`
//           in the top layer, above any dialog, and answers its centre in device pixels ({ x, y })
//           once two frames have been drawn.
// A failure answers { failure } instead.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const REQUEST_FILE = 'desktop-test-request.json';
export const DRIVEN_FILE = 'desktop-test-driven.json';

/** The request the test wrote last, as its text, or null when there is none yet. */
export async function readDriverRequest(dataDir) {
  try {
    return await readFile(join(dataDir, REQUEST_FILE), 'utf8');
  } catch {
    return null;
  }
}

// Runs as a deferred script before the page's own module. How long an expected element may take
// to show: far past any real view's, since a loaded machine stretches them many times over.
export const DRIVER_PROBE = `
(() => {
  const PREFIX = '/__desktop-test/';
  const EXPECT_MS = 60000;
  let answered = 0;
  let marker = null;
  const pause = (ms) => new Promise((done) => setTimeout(done, ms));
  const frames = (count) => new Promise((done) => {
    const step = (left) => (left === 0 ? done() : requestAnimationFrame(() => step(left - 1)));
    step(count);
  });
  const shown = (element) => {
    const box = element.getBoundingClientRect();
    return box.width > 0 && box.height > 0;
  };
  const names = (element) => [element.textContent, element.getAttribute('aria-label'), element.getAttribute('title')];
  const find = (selector, text) => [...document.querySelectorAll(selector)].find(
    (element) => shown(element) && (!text || names(element).some((name) => name && name.includes(text))),
  ) ?? null;
  const until = async (selector, shows = true) => {
    for (const deadline = Date.now() + EXPECT_MS; Date.now() < deadline; await pause(100)) {
      if (Boolean(find(selector)) === shows) return true;
    }
    return false;
  };
  const withFile = () => {
    const data = new DataTransfer();
    data.items.add(new File(['painted\\n'], 'painted.txt', { type: 'text/plain' }));
    return data;
  };
  // A view transition the page runs (named on the root while it runs) and the animations that end
  // have ended: whatever they do to the window is done by then.
  const settled = async () => {
    const root = document.documentElement;
    for (const deadline = Date.now() + EXPECT_MS; root.hasAttribute('data-view-transition') && Date.now() < deadline; ) await pause(100);
    const ending = document.getAnimations().filter((animation) => animation.playState === 'running' && animation.effect?.getComputedTiming().endTime !== Infinity);
    await Promise.race([Promise.all(ending.map((animation) => animation.finished.catch(() => undefined))), pause(EXPECT_MS)]);
  };
  const mark = async (colour) => {
    await settled();
    await frames(2);
    marker?.remove();
    marker = document.createElement('div');
    marker.setAttribute('popover', 'manual');
    marker.style.cssText = 'position:fixed;inset:auto auto 8px 8px;margin:0;padding:0;border:0;width:32px;height:32px;'
      + 'pointer-events:none;background:' + colour;
    document.body.append(marker);
    if (typeof marker.showPopover === 'function') marker.showPopover();
    await frames(2);
    const box = marker.getBoundingClientRect();
    return { x: Math.round((box.left + box.width / 2) * devicePixelRatio), y: Math.round((box.top + box.height / 2) * devicePixelRatio) };
  };
  const perform = async (request) => {
    if (request.action === 'state') {
      return { reducedMotion: matchMedia('(prefers-reduced-motion: reduce)').matches };
    }
    if (request.action === 'mark') return mark(request.colour);
    if (request.action === 'locate') {
      let element = null;
      for (const deadline = Date.now() + EXPECT_MS; !(element = find(request.selector, request.text)) && Date.now() < deadline; ) await frames(1);
      if (!element) return { failure: 'nothing shown matches ' + request.selector + (request.text ? ' with ' + request.text : '') };
      const box = element.getBoundingClientRect();
      return {
        x: Math.round((box.left + box.width / 2) * devicePixelRatio),
        y: Math.round((box.top + box.height / 2) * devicePixelRatio),
        bottom: Math.round(box.bottom * devicePixelRatio),
        title: element.getAttribute('title'),
      };
    }
    if (request.action === 'click' || request.action === 'drag') {
      const element = find(request.selector, request.text);
      if (!element) return { failure: 'nothing shown matches ' + request.selector + (request.text ? ' with ' + request.text : '') };
      if (request.action === 'click') element.click();
      else element.dispatchEvent(new DragEvent(request.type ?? 'dragover', { bubbles: true, cancelable: true, dataTransfer: withFile() }));
    }
    if (request.expect && !(await until(request.expect))) return { failure: request.expect + ' did not show' };
    if (request.gone && !(await until(request.gone, false))) return { failure: request.gone + ' did not go' };
    return {};
  };
  // The answer is given once per request: a post the service missed is made again.
  const post = async (answer) => {
    for (let attempt = 0; attempt < 100; attempt += 1) {
      try {
        const response = await fetch(PREFIX + 'report', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(answer) });
        if (response.ok) return;
      } catch {
        // asked again below
      }
      await pause(100);
    }
  };
  const poll = async () => {
    try {
      const response = await fetch(PREFIX + 'request', { cache: 'no-store' });
      const request = response.status === 200 ? await response.json() : null;
      if (request && request.seq > answered) {
        answered = request.seq;
        const answer = await perform(request).catch((error) => ({ failure: String(error && error.stack || error) }));
        await post({ phase: 'driven', seq: request.seq, ...answer });
      }
    } catch {
      // the service did not answer this time: asked again below
    }
    setTimeout(poll, 100);
  };
  poll();
})();`;
