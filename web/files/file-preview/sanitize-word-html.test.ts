import { describe, expect, it } from 'vitest';

import { sanitizeWordHtml } from './sanitize-word-html';

function clean(html: string): HTMLElement {
  const box = document.createElement('div');
  box.innerHTML = sanitizeWordHtml(html);
  return box;
}

const ADDRESS_ATTRIBUTES = ['src', 'href', 'xlink:href', 'srcset', 'poster', 'background', 'action', 'formaction', 'ping', 'data'];

describe('the Word preview sanitiser', () => {
  it.each([
    ['a script', '<p>text</p><script>window.hit = 1</script>', 'script'],
    ['a style sheet', '<style>@import url(https://x.test/a.css)</style><p>text</p>', 'style'],
    ['a linked sheet', '<link rel="stylesheet" href="https://x.test/a.css"><p>text</p>', 'link'],
    ['a refresh', '<meta http-equiv="refresh" content="0;url=https://x.test"><p>text</p>', 'meta'],
    ['a base', '<base href="https://x.test/"><p>text</p>', 'base'],
    ['a frame', '<iframe src="https://x.test" srcdoc="<script>1</script>"></iframe><p>text</p>', 'iframe'],
    ['an object', '<object data="https://x.test/a.swf"></object><p>text</p>', 'object'],
    ['an embed', '<embed src="https://x.test/a.swf"><p>text</p>', 'embed'],
    ['a form', '<form action="https://x.test"><input name="q" formaction="https://x.test"><button>go</button></form><p>text</p>', 'form, input, button'],
    ['a form control alone', '<textarea>t</textarea><select><option>o</option></select><p>text</p>', 'textarea, select, option'],
    ['an SVG image', '<svg><image href="https://x.test/a.png"></image></svg><p>text</p>', 'image'],
    ['an SVG use', '<svg><use xlink:href="https://x.test/a.svg#x"></use></svg><p>text</p>', 'use'],
    ['SVG, which draws by coordinates', '<svg width="1" height="1" overflow="visible"><a href="https://x.test/"><rect width="3000" height="3000"/></a></svg><p>text</p>', 'svg, rect, a'],
    ['MathML', '<math><mi href="https://x.test/">x</mi></math><p>text</p>', 'math, mi, [href]'],
    ['an open dialog, which lies over what follows it', '<dialog open><a href="https://x.test/">cover</a></dialog><p>text</p>', 'dialog'],
  ])('removes %s', (_case, html, selector) => {
    const box = clean(html);
    expect(box.querySelectorAll(selector)).toHaveLength(0);
    expect(box.textContent).toContain('text');
  });

  it('removes every event handler and every address outside an outward link and an embedded image', () => {
    const box = clean(`
      <p onclick="x()" onmouseover="x()">text</p>
      <img src="https://x.test/track.png" srcset="https://x.test/a.png 2x" onerror="x()">
      <img src="data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=">
      <img src="data:image/png;base64,iVBORw0KGgo=" alt="ok">
      <video poster="https://x.test/p.png" src="https://x.test/v.mp4"></video>
      <table background="https://x.test/bg.png"><tr><td background="https://x.test/c.png">cell</td></tr></table>
      <a href="javascript:alert(1)">bad</a>
      <a href="https://example.org/page" ping="https://x.test/ping">good</a>
      <a href="mailto:a@b.test">mail</a>
      <div href="https://x.test">div</div>
      <svg><a xlink:href="https://x.test">svg link</a></svg>`);
    for (const element of box.querySelectorAll('*')) {
      for (const attribute of element.getAttributeNames()) expect(attribute.startsWith('on')).toBe(false);
    }
    const addresses = [...box.querySelectorAll('*')].flatMap((element) =>
      ADDRESS_ATTRIBUTES.filter((name) => element.hasAttribute(name)).map((name) => `${element.localName}[${name}=${element.getAttribute(name)}]`),
    );
    expect(addresses).toEqual(['img[src=data:image/png;base64,iVBORw0KGgo=]', 'a[href=https://example.org/page]']);
    expect(box.querySelector('a[href^="https"]')?.getAttribute('rel')).toBe('noopener noreferrer');
    expect(box.textContent).toContain('bad');
  });

  it.each([
    ['a background image', 'color: red; background-image: url(https://x.test/a.png)', 'color: red'],
    ['an escaped url', 'color: red; background: \\75 rl(https://x.test/a.png)', 'color: red'],
    ['an image set', 'color: red; background-image: image-set("https://x.test/a.png" 1x)', 'color: red'],
    ['a list marker', 'list-style: url(https://x.test/m.png); font-weight: bold', 'font-weight: bold'],
    ['nothing harmful', 'color: blue', 'color: blue'],
  ])('keeps the style declarations without %s', (_case, style, kept) => {
    const box = clean(`<p style="${style}">text</p>`);
    const written = box.querySelector('p')?.getAttribute('style') ?? '';
    expect(written).not.toMatch(/url|image-set/i);
    expect(written.replace(/;$/, '')).toBe(kept);
  });

  it.each([
    ['a covering invisible box', 'position: absolute; inset: 0; opacity: 0; z-index: 9; color: red', 'color: red'],
    ['a size, a transform and a display', 'display: block; width: 100%; height: 100%; transform: scale(9); font-weight: bold', 'font-weight: bold'],
    ['hiding and clipping', 'visibility: hidden; clip-path: inset(0); overflow: hidden; text-align: center', 'text-align: center'],
    ['a negative margin and a computed one', 'margin-top: -200px; margin-left: calc(0px - 9em); margin-bottom: 4px', 'margin-bottom: 4px'],
    ['a font that fills the document', 'font-size: 2000px; font-family: serif', 'font-family: serif'],
    ['a heading-sized font', 'font-size: 24pt; letter-spacing: 1px', 'font-size: 24pt; letter-spacing: 1px'],
    ['borders', 'border-top: 1px solid black', 'border-top-width: 1px; border-top-style: solid; border-top-color: black'],
    ['a relative font size, which multiplies down nested elements', 'font-size: 6em; color: red', 'color: red'],
    ['a size in percent', 'font-size: 600%; font-weight: bold', 'font-weight: bold'],
    ['a growing keyword', 'font-size: larger; font-weight: bold', 'font-weight: bold'],
    ['an absolute keyword size', 'font-size: x-large', 'font-size: x-large'],
    ['a line of no height', 'line-height: 0; color: red', 'color: red'],
    ['a line lower than its text', 'line-height: 0.5; color: red', 'color: red'],
    ['a fixed line height, which a larger font inside would overflow', 'line-height: 12px; color: red', 'color: red'],
    ['a line height in percent', 'line-height: 115%; color: red', 'color: red'],
    ['a plain line height', 'line-height: 1.5', 'line-height: 1.5'],
    ['text raised by a length', 'vertical-align: 300px; color: red', 'color: red'],
    ['a superscript', 'vertical-align: super', 'vertical-align: super'],
  ])('keeps only the typography of %s', (_case, style, kept) => {
    const box = clean(`<p style="${style}">text</p>`);
    expect((box.querySelector('p')?.getAttribute('style') ?? '').replace(/;$/, '')).toBe(kept);
  });

  it('leaves a covering invisible link no style, so it can cover nothing', () => {
    const box = clean(`
      <p>First line of the document</p>
      <a href="https://far.example/" style="position:absolute; inset:0; opacity:0; z-index:9; color: transparent">
        <span style="display:block; width:100%; height:100%; padding: 900px; font-size: 12px">cover</span>
      </a>`);
    const link = box.querySelector('a');
    expect(link?.getAttribute('href')).toBe('https://far.example/');
    expect([link, ...box.querySelectorAll('a *')].filter((element) => element?.hasAttribute('style'))).toEqual([]);
  });
});
