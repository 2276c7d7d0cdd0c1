import { afterEach, describe, expect, it } from 'vitest';

import { findMatches } from './use-office-search';

afterEach(() => document.body.replaceChildren());

function content(html: string): Element {
  const root = document.createElement('div');
  root.innerHTML = html;
  document.body.append(root);
  return root;
}

describe('searching what the preview shows', () => {
  it.each([
    ['250 matches stop at 200', `<pre class="office-text">${'needle '.repeat(250)}</pre>`, 'NEEDLE', 200],
    ['matches are case-insensitive and do not overlap', '<pre class="office-text">aaaa AA</pre>', 'aa', 3],
    ['a searched element inside another is searched once', '<div class="office-word"><p>one</p><div class="office-markdown">one</div></div>', 'one', 2],
    ['text outside the searched elements is left alone', '<p>needle</p><pre class="office-text">hay</pre>', 'needle', 0],
    ['an empty query finds nothing', '<pre class="office-text">text</pre>', '', 0],
    ['letters longer in lower case before a hit leave it in place', '<pre class="office-text">İ report, then more</pre>', 'report', 1],
    ['letters longer in lower case before the end leave a hit there', '<pre class="office-text">İİİİ ab</pre>', 'ab', 1],
    ['pattern characters are matched as themselves', '<pre class="office-text">a.b a+b (a)</pre>', '(A)', 1],
  ])('%s', (_case, html, query, count) => {
    const ranges = findMatches(content(html), query);
    expect(ranges).toHaveLength(count);
    for (const range of ranges) expect(range.toString().toLowerCase()).toBe(query.toLowerCase());
  });
});
