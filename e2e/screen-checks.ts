// What a person would see go wrong on a screen, measured over everything visible at once: a
// control the page left to the browser's (or the desktop toolkit's) own face, a select without its
// chevron, a check box stretched like a text field, text cut off or set one character per line,
// elements that cover each other or leave the window, text that sits on the edge of a box above or
// below it, and text too faint for its background.
// Each check answers a list of findings (empty when the screen is sound), described so that a
// failure names the spot.
import type { Page } from '@playwright/test';

export interface ScreenFindings {
  defaultFaces: string[];
  stretchedChecks: string[];
  cutTexts: string[];
  brokenLines: string[];
  overlaps: string[];
  touching: string[];
  escaping: string[];
  faint: string[];
}

// How long the page's animations that end may take to end before the screen is measured.
const SETTLE_MS = 10_000;

/**
 * Every finding on the page at rest: once the animations that end have ended (a badge's bounce,
 * a view's entrance), measured in the same task that saw none running, so none starts in between.
 * `allowScroll` names (by selector) the boxes that may scroll sideways on purpose: tables, code
 * and page images wider than their frame.
 */
export function screenFindings(page: Page, allowScroll: readonly string[] = []): Promise<ScreenFindings> {
  return page.evaluate(async ({ scrollers, settleMs }) => {
    const moving = () =>
      document.getAnimations().filter((animation) => animation.playState === 'running' && animation.effect?.getComputedTiming().endTime !== Infinity);
    for (const deadline = performance.now() + settleMs; moving().length > 0; ) {
      const left = deadline - performance.now();
      if (left <= 0) {
        const names = moving().map((animation) => {
          const target = (animation.effect as KeyframeEffect | null)?.target;
          return `${'animationName' in animation ? String(animation.animationName) : 'animation'} on ${target?.localName ?? '?'}.${String(target?.className ?? '')}`;
        });
        throw new Error(`still moving after ${settleMs} ms: ${names.join(', ')}`);
      }
      await Promise.race([
        Promise.all(moving().map((animation) => animation.finished.catch(() => undefined))),
        new Promise((done) => setTimeout(done, left)),
      ]);
    }

    const describe = (element: Element) => {
      const classes = typeof element.className === 'string' && element.className.trim() ? `.${element.className.trim().split(/\s+/).join('.')}` : '';
      const label = (element.getAttribute('aria-label') ?? element.textContent ?? '').trim().replace(/\s+/g, ' ').slice(0, 40);
      return `${element.localName}${classes} "${label}"`;
    };
    const shown = (element: Element) => {
      const box = element.getBoundingClientRect();
      if (box.width < 1 || box.height < 1) return false;
      if (!element.checkVisibility({ opacityProperty: true, visibilityProperty: true })) return false;
      // Visually hidden texts for assistive technology are clipped away.
      const style = getComputedStyle(element);
      return !(style.clip === 'rect(0px, 0px, 0px, 0px)' || style.clipPath.startsWith('inset(50%'));
    };
    // Inside an inert region (behind an open modal dialog) nothing is shown to the person.
    const modal = document.querySelector('dialog[open]:modal');
    const inScope = (element: Element) => !modal || modal.contains(element) || element.closest('.context-menu, [role="menu"], [role="listbox"]') !== null;
    const all = [...document.querySelectorAll('body *')].filter((element) => inScope(element) && shown(element));

    // The faces the browser gives a control no stylesheet reaches, read inside a shadow root
    // where the page's stylesheet does not apply.
    const host = document.createElement('div');
    document.body.append(host);
    const shadow = host.attachShadow({ mode: 'open' });
    const bareButton = document.createElement('button');
    const bareSelect = document.createElement('select');
    shadow.append(bareButton, bareSelect);
    const face = (element: Element) => {
      const style = getComputedStyle(element);
      return { background: style.backgroundColor, border: `${style.borderTopStyle} ${style.borderTopWidth} ${style.borderTopColor}` };
    };
    const bare = { button: face(bareButton), select: face(bareSelect) };
    host.remove();

    const defaultFaces: string[] = [];
    for (const element of all) {
      if (element.localName !== 'button' && element.localName !== 'select') continue;
      if (element.localName === 'select') {
        // The desktop toolkit draws any select that keeps a native appearance as its own combo box
        // (whatever its background), and a select without its chevron does not read as one.
        const style = getComputedStyle(element);
        if (style.appearance !== 'none') defaultFaces.push(`${describe(element)}: the platform's combo box (appearance ${style.appearance})`);
        else if (style.backgroundImage === 'none') defaultFaces.push(`${describe(element)}: no chevron`);
      }
      const own = face(element);
      const browser = bare[element.localName];
      if (own.background === browser.background) defaultFaces.push(`${describe(element)}: the browser's face ${own.background}`);
      else if (own.border === browser.border) defaultFaces.push(`${describe(element)}: the browser's border ${own.border}`);
    }

    const stretchedChecks: string[] = [];
    for (const element of all) {
      if (!(element instanceof HTMLInputElement) || !['checkbox', 'radio'].includes(element.type)) continue;
      const box = element.getBoundingClientRect();
      const style = getComputedStyle(element);
      if (box.width > 24 || box.height > 24 || parseFloat(style.paddingLeft) > 2 || parseFloat(style.paddingTop) > 2) {
        stretchedChecks.push(`${describe(element.closest('label') ?? element)}: ${Math.round(box.width)}×${Math.round(box.height)}`);
      }
    }

    // Elements that hold text of their own.
    const ownText = (element: Element) =>
      [...element.childNodes]
        .filter((node) => node.nodeType === Node.TEXT_NODE)
        .map((node) => node.textContent ?? '')
        .join('')
        .trim();
    const texts = all.filter((element) => ownText(element) !== '' && !element.closest('svg, pre, code, textarea, .office-content, .pdf-viewer-stage'));

    const cutTexts: string[] = [];
    const brokenLines: string[] = [];
    for (const element of texts) {
      const style = getComputedStyle(element);
      const clips = style.overflowX !== 'visible' || style.textOverflow === 'ellipsis';
      // An ellipsis on a long free text (a title, a path) that carries its whole text as a
      // tooltip is the design; a cut label is not.
      // A free text (a title, a path) may end in an ellipsis where it keeps a few characters and
      // tells the whole text in a tooltip or hint; a label cut without one, or a title cut to a
      // character or two, is a fault.
      const fontSize = parseFloat(style.fontSize);
      const readable = style.textOverflow === 'ellipsis' && element.clientWidth >= 4 * fontSize;
      if (clips && element.scrollWidth > element.clientWidth + 1 && !readable) cutTexts.push(`${describe(element)}: ${element.clientWidth} of ${element.scrollWidth}`);
      const text = ownText(element);
      // The lines of the element's own characters (a badge or icon beside them is not a line).
      const lines = new Set(
        [...element.childNodes]
          .filter((node) => node.nodeType === Node.TEXT_NODE && (node.textContent ?? '').trim() !== '')
          .flatMap((node) => {
            const range = document.createRange();
            range.selectNodeContents(node);
            return [...range.getClientRects()];
          })
          .filter((rect) => rect.width > 1)
          .map((rect) => Math.round(rect.top)),
      ).size;
      const characters = [...text.replace(/\s/g, '')].length;
      if (characters >= 2 && lines >= 2 && lines >= characters - 1) brokenLines.push(`${describe(element)}: ${lines} lines`);
    }

    // Texts and controls that cover each other (neither inside the other).
    const marks = all.filter(
      (element) =>
        (texts.includes(element) || ['button', 'input', 'select', 'textarea'].includes(element.localName)) &&
        getComputedStyle(element).pointerEvents !== 'none',
    );
    const overlaps: string[] = [];
    const boxes = marks.map((element) => ({ element, box: element.getBoundingClientRect() }));
    const clipOf = (element: Element) => {
      // The visible part of an element inside its scrolling or clipping ancestors.
      let box = element.getBoundingClientRect();
      for (let parent = element.parentElement; parent; parent = parent.parentElement) {
        const style = getComputedStyle(parent);
        if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
        const frame = parent.getBoundingClientRect();
        const left = Math.max(box.left, frame.left);
        const top = Math.max(box.top, frame.top);
        box = new DOMRect(left, top, Math.max(0, Math.min(box.right, frame.right) - left), Math.max(0, Math.min(box.bottom, frame.bottom) - top));
      }
      return box;
    };
    // A text is where its own characters are, not its whole box (which may hold controls laid out
    // in its padding).
    const textBox = (element: Element, box: DOMRect) => {
      if (['button', 'input', 'select', 'textarea'].includes(element.localName)) return box;
      const rects = [...element.childNodes]
        .filter((node) => node.nodeType === Node.TEXT_NODE && (node.textContent ?? '').trim() !== '')
        .flatMap((node) => {
          const range = document.createRange();
          range.selectNodeContents(node);
          return [...range.getClientRects()].filter((rect) => rect.width > 1);
        });
      if (rects.length === 0) return box;
      const left = Math.max(box.left, Math.min(...rects.map((rect) => rect.left)));
      const top = Math.max(box.top, Math.min(...rects.map((rect) => rect.top)));
      const right = Math.min(box.right, Math.max(...rects.map((rect) => rect.right)));
      const bottom = Math.min(box.bottom, Math.max(...rects.map((rect) => rect.bottom)));
      return new DOMRect(left, top, Math.max(0, right - left), Math.max(0, bottom - top));
    };
    const visibleBoxes = boxes
      .map(({ element }) => ({ element, box: textBox(element, clipOf(element)) }))
      .filter(({ box }) => box.width > 0 && box.height > 0);
    // A pop-over, menu or dialog lies over the page on purpose: marks are compared within one layer.
    // The nearest ancestor of an element for which `holds` is true, remembered per ancestor.
    const nearestAncestor = (holds: (element: Element) => boolean) => {
      const found = new Map<Element, Element | null>();
      const of = (element: Element): Element | null => {
        const parent = element.parentElement;
        if (!parent) return null;
        let ancestor = found.get(parent);
        if (ancestor === undefined) {
          ancestor = holds(parent) ? parent : of(parent);
          found.set(parent, ancestor);
        }
        return ancestor;
      };
      return of;
    };
    const startsLayer = (element: Element) => {
      const style = getComputedStyle(element);
      return element.localName === 'dialog' || ((style.position === 'absolute' || style.position === 'fixed') && style.zIndex !== 'auto');
    };
    const layerOf = nearestAncestor(startsLayer);
    const layers = new Map(visibleBoxes.map(({ element }) => [element, layerOf(element)]));
    const inside = (outer: DOMRect, inner: DOMRect) => inner.left >= outer.left - 1 && inner.right <= outer.right + 1 && inner.top >= outer.top - 1 && inner.bottom <= outer.bottom + 1;
    for (let first = 0; first < visibleBoxes.length; first += 1) {
      for (let second = first + 1; second < visibleBoxes.length; second += 1) {
        const a = visibleBoxes[first]!;
        const b = visibleBoxes[second]!;
        if (a.element.contains(b.element) || b.element.contains(a.element)) continue;
        if (layers.get(a.element) !== layers.get(b.element)) continue;
        // A control laid into a row on purpose (a row's more button) lies wholly inside it.
        if (inside(a.box, b.box) || inside(b.box, a.box)) continue;
        const width = Math.min(a.box.right, b.box.right) - Math.max(a.box.left, b.box.left);
        const height = Math.min(a.box.bottom, b.box.bottom) - Math.max(a.box.top, b.box.top);
        if (width > 2 && height > 2) overlaps.push(`${describe(a.element)} covers ${describe(b.element)}`);
      }
    }

    const escaping: string[] = [];
    if (document.documentElement.scrollWidth > innerWidth + 1) escaping.push(`the page scrolls sideways: ${document.documentElement.scrollWidth} > ${innerWidth}`);
    for (const element of all) {
      const style = getComputedStyle(element);
      const box = element.getBoundingClientRect();
      if ((style.position === 'fixed' || element.localName === 'dialog') && (box.left < -1 || box.right > innerWidth + 1 || box.bottom > innerHeight + 1)) {
        escaping.push(`${describe(element)} leaves the window`);
      }
      if (['auto', 'scroll'].includes(style.overflowX) && element.scrollWidth > element.clientWidth + 1 && !scrollers.some((selector) => element.matches(selector))) {
        escaping.push(`${describe(element)} scrolls sideways: ${element.scrollWidth} > ${element.clientWidth}`);
      }
    }

    // A colour as its four channels, read once per colour text from one small canvas.
    const probe = document.createElement('canvas').getContext('2d', { willReadFrequently: true })!;
    const colours = new Map<string, [number, number, number, number]>();
    const channels = (colour: string) => {
      let known = colours.get(colour);
      if (!known) {
        probe.clearRect(0, 0, 1, 1);
        probe.fillStyle = colour;
        probe.fillRect(0, 0, 1, 1);
        known = [...probe.getImageData(0, 0, 1, 1).data] as [number, number, number, number];
        colours.set(colour, known);
      }
      return known;
    };
    // The colour behind an element: its own and its ancestors' backgrounds laid over each other.
    const backdropOf = (element: Element) => {
      const layers: [number, number, number, number][] = [];
      for (let node: Element | null = element; node; node = node.parentElement) {
        const style = getComputedStyle(node);
        if (style.backgroundImage !== 'none') return null;
        const colour = channels(style.backgroundColor);
        if (colour[3] > 0) layers.push(colour);
        if (colour[3] === 255) break;
      }
      let result = channels(getComputedStyle(document.documentElement).backgroundColor);
      for (const [red, green, blue, alpha] of layers.reverse()) {
        const share = alpha / 255;
        result = [red * share + result[0] * (1 - share), green * share + result[1] * (1 - share), blue * share + result[2] * (1 - share), 255];
      }
      return result;
    };
    const luminance = ([red, green, blue]: number[]) => {
      const linear = (value: number) => {
        const share = value / 255;
        return share <= 0.03928 ? share / 12.92 : ((share + 0.055) / 1.055) ** 2.4;
      };
      return 0.2126 * linear(red!) + 0.7152 * linear(green!) + 0.0722 * linear(blue!);
    };
    const faint: string[] = [];
    for (const element of texts) {
      if (element.closest(':disabled, [aria-disabled="true"], .office-word, .office-table-scroll')) continue;
      const backdrop = backdropOf(element);
      if (!backdrop) continue;
      let opacity = 1;
      for (let node: Element | null = element; node; node = node.parentElement) opacity *= parseFloat(getComputedStyle(node).opacity);
      const [red, green, blue, alpha] = channels(getComputedStyle(element).color);
      const share = (alpha / 255) * opacity;
      const ink = [red * share + backdrop[0] * (1 - share), green * share + backdrop[1] * (1 - share), blue * share + backdrop[2] * (1 - share)];
      const [light, dark] = [luminance(ink), luminance(backdrop)].sort((x, y) => y - x);
      const ratio = (light! + 0.05) / (dark! + 0.05);
      const size = parseFloat(getComputedStyle(element).fontSize);
      const needed = size >= 18 ? 3 : 4.5;
      if (ratio < needed) faint.push(`${describe(element)}: ${ratio.toFixed(2)}`);
    }

    // Text that sits on the edge of a drawn box above or below it (a tab strip, a button, a card, a
    // separating line) without being inside it: the box's edge and the text's characters come
    // closer than a hair's breadth. Only the edges that are drawn count: a filled box's whole box,
    // else the lines of its borders; each as far as it is visible. Text that scrolls in another box
    // than the edge (or is cut by its box) is scrolled there, not laid out there, and a pop-over's
    // box lies over the page on purpose.
    const TOUCH = 3;
    const drawnEdges = (element: Element): DOMRect[] => {
      const style = getComputedStyle(element);
      const box = clipOf(element);
      if (box.width <= 0 || box.height <= 0) return [];
      const fill = channels(style.backgroundColor);
      const behind = element.parentElement ? backdropOf(element.parentElement) : null;
      const ownFill = fill[3] > 0 && (!behind || fill.some((value, index) => index < 3 && Math.abs(value - behind[index]!) > 2));
      if (ownFill) return [box];
      const lines: DOMRect[] = [];
      const side = (name: 'Top' | 'Right' | 'Bottom' | 'Left') => {
        const width = parseFloat(style.getPropertyValue(`border-${name.toLowerCase()}-width`));
        const drawn = style.getPropertyValue(`border-${name.toLowerCase()}-style`) !== 'none' && channels(style.getPropertyValue(`border-${name.toLowerCase()}-color`))[3] > 0;
        return drawn && width > 0 ? width : 0;
      };
      const [top, right, bottom, left] = [side('Top'), side('Right'), side('Bottom'), side('Left')];
      if (top) lines.push(new DOMRect(box.left, box.top, box.width, top));
      if (bottom) lines.push(new DOMRect(box.left, box.bottom - bottom, box.width, bottom));
      if (left) lines.push(new DOMRect(box.left, box.top, left, box.height));
      if (right) lines.push(new DOMRect(box.right - right, box.top, right, box.height));
      return lines;
    };
    const drawn = all.flatMap((element) => drawnEdges(element).map((edge) => ({ element, edge, layer: startsLayer(element) ? element : layerOf(element) })));
    const scrollerOf = nearestAncestor(
      (element) => ['auto', 'scroll'].includes(getComputedStyle(element).overflowY) && element.scrollHeight > element.clientHeight + 1,
    );
    const touching: string[] = [];
    for (const text of texts) {
      const glyphs = textBox(text, clipOf(text));
      if (glyphs.width <= 0 || glyphs.height <= 0) continue;
      const whole = textBox(text, text.getBoundingClientRect());
      if (whole.height - glyphs.height > 1 || whole.width - glyphs.width > 1) continue;
      const layer = layerOf(text);
      const seen = new Set<Element>();
      for (const { element, edge, layer: edgeLayer } of drawn) {
        if (seen.has(element) || element.contains(text) || text.contains(element) || edgeLayer !== layer || scrollerOf(element) !== scrollerOf(text)) continue;
        const across = Math.min(glyphs.right, edge.right) - Math.max(glyphs.left, edge.left);
        if (across <= 2) continue;
        const apart = Math.max(glyphs.top - edge.bottom, edge.top - glyphs.bottom);
        if (apart < TOUCH && apart > -TOUCH) {
          seen.add(element);
          touching.push(`${describe(text)} touches ${describe(element)}: ${apart.toFixed(1)} px apart`);
        }
      }
    }

    return { defaultFaces, stretchedChecks, cutTexts, brokenLines, overlaps, touching, escaping, faint };
  }, { scrollers: allowScroll, settleMs: SETTLE_MS });
}

export const soundScreen: ScreenFindings = { defaultFaces: [], stretchedChecks: [], cutTexts: [], brokenLines: [], overlaps: [], touching: [], escaping: [], faint: [] };
