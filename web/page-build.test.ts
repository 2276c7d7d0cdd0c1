// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { readFileSync } from 'node:fs';

import { compactCss, cspScriptHash, deferPageStylesheet, inlineScripts } from './page-build';

describe('the page document build', () => {
  it('finds only inline scripts, with their exact text', () => {
    const html = [
      '<script>a()</script>',
      '<script type="module" crossorigin src="/assets/index.js"></script>',
      '<script>\n  b();\n</script>',
      '<SCRIPT data-x="1">c()</SCRIPT>',
    ].join('\n');
    expect(inlineScripts(html)).toEqual(['a()', '\n  b();\n', 'c()']);
  });

  it.each([
    ['', "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"],
    ["alert('x')", "'sha256-JPoFjrDvGjII2ZQr0zVCLdwImped9XUzr7nzeL7Ser0='"],
  ])('gives the policy source of %j', (source, expected) => {
    expect(cspScriptHash(source)).toBe(expected);
  });

  it('links the built stylesheet for print only, under the name the page script applies it by', () => {
    const built = '<script type="module" crossorigin src="/assets/index-a.js"></script>\n<link rel="stylesheet" crossorigin href="/assets/index-b.css">';
    expect(deferPageStylesheet(built)).toBe(
      '<script type="module" crossorigin src="/assets/index-a.js"></script>\n<link id="page-style" media="print" rel="stylesheet" crossorigin href="/assets/index-b.css">',
    );
    // A second stylesheet in the first load would draw nothing until the script knew of it.
    expect(() => deferPageStylesheet(`${built}\n<link rel="stylesheet" href="/assets/more.css">`)).toThrow(/2 stylesheet links/);
    expect(() => deferPageStylesheet('<link rel="icon" href="/i.png">')).toThrow(/0 stylesheet links/);
  });

  it('writes style rules compactly without changing them', () => {
    expect(compactCss('/* why */\n.a > .b {\n  color: var(--x, #fff);\n  gap: 1px 2px;\n}\n:root[data-theme=\'dark\'] .a {\n  inset: 0;\n}\n.a :focus { top: 0; }')).toBe(
      ".a>.b{color:var(--x,#fff);gap:1px 2px}:root[data-theme='dark'] .a{inset:0}.a :focus{top:0}",
    );
  });

  it("falls back to each theme's own muted ink on the loading screen until the stylesheet's tokens arrive", () => {
    const tokens = readFileSync(new URL('./shell/styles/tokens.css', import.meta.url), 'utf8');
    const loading = readFileSync(new URL('./app/loading-screen.css', import.meta.url), 'utf8');
    const muted = (css: string) => [...css.matchAll(/--muted:\s*(#[0-9a-f]+)/gi)].map((match) => match[1]);
    const fallbacks = [...loading.matchAll(/var\(--muted,\s*(#[0-9a-f]+)\)/gi)].map((match) => match[1]);
    expect(fallbacks).toEqual(muted(tokens));
  });
});
