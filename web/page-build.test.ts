// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';

import { cspScriptHash, inlineScripts } from './page-build';
import { productName } from './shell/identity';
import { Wordmark } from './shell/widgets';
import { wordmarkMarkup } from './shell/wordmark-art';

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

  it('draws the static loading screen\'s wordmark exactly as the page\'s component draws it', () => {
    expect(wordmarkMarkup(productName)).toBe(renderToStaticMarkup(createElement(Wordmark)));
  });
});
