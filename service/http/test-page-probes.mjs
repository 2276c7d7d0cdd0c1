// The scripts the desktop test page adds to the built page before its own module, each only when
// a test scenario asks for it: they report what the page did through the test page's routes.
export const PREFIX = '/__desktop-test/';

// Runs as a deferred script before the page's own module. An element counts as painted in the
// first animation frame after it entered the document: that frame is the one that draws it.
export const STARTUP_PROBE = `
(() => {
  const report = { probeRanEpochMs: performance.timeOrigin + performance.now(), navigationStartEpochMs: performance.timeOrigin };
  const epoch = (ms) => performance.timeOrigin + ms;
  const painted = (selector, key) => new Promise((resolve) => {
    const check = () => {
      if (report[key] !== undefined || !document.querySelector(selector)) return false;
      report[key] = null;
      report[key.replace('EpochMs', 'InDocumentEpochMs')] = epoch(performance.now());
      requestAnimationFrame(() => { report[key] = epoch(performance.now()); resolve(); });
      return true;
    };
    if (check()) return;
    const observer = new MutationObserver(() => { if (check()) observer.disconnect(); });
    observer.observe(document.documentElement, { childList: true, subtree: true });
  });
  try {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        if (entry.name === 'first-contentful-paint') report.firstContentfulPaintEpochMs = epoch(entry.startTime);
      }
    }).observe({ type: 'paint', buffered: true });
  } catch {}
  painted('.loading', 'loadingShownEpochMs');
  painted('.conversation-row', 'rowsPaintedEpochMs').then(() => {
    const navigation = performance.getEntriesByType('navigation')[0];
    if (navigation) report.documentLoadedEpochMs = epoch(navigation.responseEnd);
    report.resources = performance.getEntriesByType('resource').map((entry) => ({
      name: new URL(entry.name).pathname, startEpochMs: epoch(entry.startTime), endEpochMs: epoch(entry.responseEnd),
    }));
    report.phase = 'startup';
    fetch('${PREFIX}report', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(report) });
  });
})();`;

// Runs as a deferred script before the page's own module; reads the page, never changes it.
export const VIEW_PROBE = `
(() => {
  let last = '';
  // One report in flight at a time, so that the file always ends with the latest.
  let sending = Promise.resolve();
  const post = () => {
    const title = document.querySelector('.header-heading .title-button, .header-heading .heading-title');
    const view = { heading: title ? title.textContent.trim() : null, visibility: document.visibilityState };
    const text = JSON.stringify(view);
    if (text === last) return;
    last = text;
    const body = JSON.stringify({ phase: 'view', ...view });
    sending = sending.then(() => fetch('${PREFIX}report', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body })).catch(() => {});
  };
  new MutationObserver(post).observe(document.documentElement, { childList: true, subtree: true, characterData: true });
  document.addEventListener('visibilitychange', post);
  post();
})();`;
