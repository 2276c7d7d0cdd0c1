// A Word document's HTML comes from a file anybody may have written, and the page it lands in may
// call native commands. Nothing in it may fetch, navigate by itself or run: only text, structure,
// typographic inline styles without addresses, outward http(s) links and images carried inside the
// document. Styles say how text looks, never where a box lies, how large it is or whether it shows,
// so no part of the document (an invisible link above all) can lie over another. Only HTML is read:
// SVG and MathML draw by coordinates, so a shape could be a link of any size anywhere. Sizes and
// line heights are those that cannot stack: a font size is absolute, a line height a plain factor of
// at least 1, so a line is always as tall as what it holds.
import DOMPurify, { type Config } from 'dompurify';

const FORBIDDEN_TAGS = [
  'script', 'style', 'link', 'meta', 'base', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'noscript',
  'form', 'input', 'button', 'select', 'option', 'optgroup', 'textarea', 'datalist', 'output', 'keygen', 'fieldset',
  'image', 'use', 'feImage', 'animate', 'set', 'animateMotion', 'animateTransform', 'foreignObject', 'template', 'portal',
  // An open dialog lies out of the flow, over what follows it; a marquee moves by itself.
  'dialog', 'marquee',
];

const HTML_NAMESPACE = 'http://www.w3.org/1999/xhtml';

// Attributes that name an address; only an outward link and an embedded image keep theirs.
const ADDRESS_ATTRIBUTES = new Set([
  'href', 'xlink:href', 'src', 'srcset', 'poster', 'background', 'action', 'formaction', 'ping', 'longdesc', 'cite',
  'data', 'codebase', 'classid', 'archive', 'manifest', 'usemap', 'dynsrc', 'lowsrc', 'icon', 'itemtype', 'profile',
]);

const WEB_LINK = /^https?:\/\//i;
const EMBEDDED_IMAGE = /^data:image\/(png|jpeg|gif|webp);base64,[a-z0-9+/=\s]*$/i;
const STYLE_ADDRESS = /url\(|image-set\(/i;
// Colour, font, weight, alignment, spacing and borders: the longhands the browser reports.
const TYPOGRAPHIC_PROPERTY =
  /^(color|background-color|font-(family|size|style|weight|stretch|variant(-[a-z]+)?)|text-(align|align-last|indent|transform|decoration-(line|style|color|thickness))|vertical-align|line-height|letter-spacing|word-spacing|white-space|(margin|padding)-(top|right|bottom|left)|border-(top|right|bottom|left)-(width|style|color)|border-collapse|border-spacing)$/;
// Negative or computed lengths could still pull text over other text.
const MOVING_VALUE = /(^|[\s(,])-|\b(calc|var|env|attr|min|max|clamp)\(/i;
// A size past a large heading's would let one character fill the document. Relative sizes (em, %,
// "larger") multiply down nested elements, so only absolute ones are kept.
const FONT_SIZE_LIMITS = { px: 96, pt: 72 } as const;
const FONT_SIZE_KEYWORD = /^(xx-small|x-small|small|medium|large|x-large|xx-large|xxx-large)$/;
// A length or a percentage fixes the line's height whatever the font inside it grows to.
const LINE_HEIGHT_LIMITS = { least: 1, most: 3 };
// A raised or lowered length would carry text onto the line above or below.
const VERTICAL_ALIGN_KEYWORD = /^(baseline|sub|super|top|text-top|middle|bottom|text-bottom)$/;

function keepsFontSize(value: string): boolean {
  const size = /^(\d+(?:\.\d+)?)(px|pt)$/.exec(value);
  if (!size) return FONT_SIZE_KEYWORD.test(value);
  return Number(size[1]) > 0 && Number(size[1]) <= FONT_SIZE_LIMITS[size[2] as 'px' | 'pt'];
}

function keepsLineHeight(value: string): boolean {
  if (value === 'normal') return true;
  if (!/^\d+(?:\.\d+)?$/.test(value)) return false;
  return Number(value) >= LINE_HEIGHT_LIMITS.least && Number(value) <= LINE_HEIGHT_LIMITS.most;
}

const VALUE_RULES: ReadonlyMap<string, (value: string) => boolean> = new Map([
  ['font-size', keepsFontSize],
  ['line-height', keepsLineHeight],
  ['vertical-align', (value: string) => VERTICAL_ALIGN_KEYWORD.test(value)],
]);

function keepsDeclaration(property: string, value: string): boolean {
  if (!TYPOGRAPHIC_PROPERTY.test(property)) return false;
  const plain = decodeCssEscapes(value);
  if (STYLE_ADDRESS.test(value) || STYLE_ADDRESS.test(plain) || MOVING_VALUE.test(plain)) return false;
  const rule = VALUE_RULES.get(property);
  return rule === undefined || rule(plain.trim().toLowerCase());
}

/** CSS escapes (\75 or \u) read as the characters they stand for. */
function decodeCssEscapes(text: string): string {
  return text
    .replace(/\\([0-9a-f]{1,6})\s?/gi, (_, hex: string) => String.fromCodePoint(Math.min(parseInt(hex, 16), 0x10ffff) || 0xfffd))
    .replace(/\\(.)/g, '$1');
}

function keepsAddress(element: Element, name: string, value: string): boolean {
  if (element.namespaceURI !== HTML_NAMESPACE) return false;
  const tag = element.localName;
  if (name === 'href') return tag === 'a' && WEB_LINK.test(value.trim());
  if (name === 'src') return tag === 'img' && EMBEDDED_IMAGE.test(value.trim());
  return false;
}

/** The typographic declarations as the browser parsed them; a link and its content keep none. */
function cleanStyle(element: HTMLElement): void {
  if (element.closest('a')) {
    element.removeAttribute('style');
    return;
  }
  const style = element.style;
  const kept: string[] = [];
  for (let index = 0; index < style.length; index += 1) {
    const property = style.item(index);
    const value = style.getPropertyValue(property);
    if (!keepsDeclaration(property, value)) continue;
    const priority = style.getPropertyPriority(property);
    kept.push(`${property}: ${value}${priority ? ` !${priority}` : ''}`);
  }
  if (kept.length === 0) element.removeAttribute('style');
  else element.setAttribute('style', kept.join('; '));
}

const config: Config = {
  USE_PROFILES: { html: true },
  FORBID_TAGS: FORBIDDEN_TAGS,
  ALLOW_DATA_ATTR: false,
  ALLOW_UNKNOWN_PROTOCOLS: false,
  RETURN_TRUSTED_TYPE: false,
};

let purifier: ReturnType<typeof DOMPurify> | null = null;

function instance(): ReturnType<typeof DOMPurify> {
  if (purifier) return purifier;
  const made = DOMPurify(window);
  made.addHook('uponSanitizeAttribute', (node, data) => {
    const name = data.attrName.toLowerCase();
    if (name.startsWith('on')) data.keepAttr = false;
    else if (ADDRESS_ATTRIBUTES.has(name) && !keepsAddress(node, name, data.attrValue)) data.keepAttr = false;
  });
  made.addHook('afterSanitizeAttributes', (node) => {
    if (node instanceof HTMLElement && node.hasAttribute('style')) cleanStyle(node);
    // A kept link opens outside the page, as the transcript's links do.
    if (node.localName === 'a' && node.hasAttribute('href')) {
      node.setAttribute('target', '_blank');
      node.setAttribute('rel', 'noopener noreferrer');
    }
  });
  purifier = made;
  return made;
}

export function sanitizeWordHtml(html: string): string {
  return instance().sanitize(html, config) as string;
}
