// Runs inline in the page's head, before the stylesheet and every other script, so that the very
// first frame has the right theme. Kept free of imports and modern syntax: it is copied into the
// page as it is, and its digest is admitted by the page's content security policy.
(function () {
  var preference = window.__TARNWEY_THEME__;
  if (preference === undefined) {
    try {
      preference = window.localStorage.getItem('tarnwey.ui.theme');
    } catch (e) {
      preference = undefined;
    }
  }
  if (preference !== 'light' && preference !== 'dark') preference = 'system';
  var resolved = preference;
  if (preference === 'system') {
    var query = window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)');
    resolved = query && query.matches ? 'dark' : 'light';
  }
  var background = resolved === 'dark' ? '#1e2025' : '#ffffff';
  var root = document.documentElement;
  root.setAttribute('data-theme', resolved);
  root.setAttribute('data-theme-preference', preference);
  root.style.colorScheme = resolved;
  root.style.backgroundColor = background;
  var meta = document.querySelector('meta[name="theme-color"]');
  if (meta) meta.setAttribute('content', background);
})();
