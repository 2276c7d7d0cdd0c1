// A Word document's HTML comes from a file anybody may have written, and the page it lands in may
// call native commands. Nothing in it may fetch, navigate by itself or run: only text, structure,
// typographic inline styles without addresses, outward http(s) links and images carried inside the
// document. Styles say how text looks, never where a box lies, how large it is or whether it shows,
// so no part of the document (an invisible link above all) can lie over another.
import DOMPurify, { type Config } from 'dompurify';

const FORBIDDEN_TAGS = [
  'script', 'style', 'link', 'meta', 'base', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'noscript',
  'form', 'input', 'button', 'select', 'option', 'optgroup', 'textarea', 'datalist', 'output', 'keygen', 'fieldset',
  'image', 'use', 'feImage', 'animate', 'set', 'animateMotion', 'animateTransform', 'foreignObject', 'template', 'portal',
];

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
// A size past a large heading's would let one character fill the document.
const FONT_SIZE_LIMITS: Readonly<Record<string, number>> = { px: 96, pt: 72, em: 6, rem: 6, '%': 600 };

function keepsFontSize(value: string): boolean {
  const size = /^([\d.]+)(px|pt|em|rem|%)$/.exec(value.trim());
  if (!size) return /^[a-z-]+$/i.test(value.trim());
  return Number(size[1]) <= (FONT_SIZE_LIMITS[size[2]!] ?? 0);
}

function keepsDeclaration(property: string, value: string): boolean {
  if (!TYPOGRAPHIC_PROPERTY.test(property)) return false;
  const plain = decodeCssEscapes(value);
  if (STYLE_ADDRESS.test(value) || STYLE_ADDRESS.test(plain) || MOVING_VALUE.test(plain)) return false;
  return property !== 'font-size' || keepsFontSize(plain);
}

/** CSS escapes (\75 or \u) read as the characters they stand for. */
function decodeCssEscapes(text: string): string {
  return text
    .replace(/\\([0-9a-f]{1,6})\s?/gi, (_, hex: string) => String.fromCodePoint(Math.min(parseInt(hex, 16), 0x10ffff) || 0xfffd))
    .replace(/\\(.)/g, '$1');
}

function keepsAddress(element: Element, name: string, value: string): boolean {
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
