// Outside corpora of markdown: the CommonMark reference examples, the markdown documents of the
// installed packages, and real source files in fences. Each example and document is drawn block by
// block exactly as one parse of the whole text draws it, and no example leaves a hostile text after
// it to be drawn from a tree; no document or source file is drawn as its plain text.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';

import { act, render } from '@testing-library/react';
import commonmark from 'commonmark-spec';
import type { ReactElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it, vi } from 'vitest';

import { MarkdownBlock, MarkdownMessage } from './MarkdownMessage';
import { splitMarkdownBlocks } from './markdown-blocks';
import { parseRequest } from './markdown-parse';
import { SLOW_THREAD_ANSWERS_UP_TO, slowThreadForEachTest } from './test-support/fake-thread';
import { word } from './test-support/deep-shapes';
import { withoutGroups } from './test-support/without-groups';

// The examples write a tab as an arrow.
const examples = commonmark.tests.map(({ markdown, number }) => ({ number, markdown: markdown.replaceAll('→', '\t') }));
const root = join(import.meta.dirname, '..', '..', '..');

/** The files under `folder` whose names end in one of `endings`, in a fixed order. */
function filesUnder(folder: string, endings: readonly string[]): string[] {
  const found: string[] = [];
  const pending = [join(root, folder)];
  while (pending.length > 0) {
    const directory = pending.pop()!;
    for (const entry of readdirSync(directory, { withFileTypes: true })) {
      const path = join(directory, entry.name);
      if (entry.isDirectory()) pending.push(path);
      else if (entry.isFile() && endings.some((ending) => entry.name.endsWith(ending))) found.push(relative(root, path));
    }
  }
  return found.sort();
}

/** At most `count` of the files, spread evenly over them, none larger than `largest` bytes. */
function sample(files: readonly string[], count: number, largest = 128_000): string[] {
  const fitting = files.filter((file) => statSync(join(root, file)).size <= largest);
  const step = Math.max(1, Math.floor(fitting.length / count));
  return fitting.filter((_, index) => index % step === 0).slice(0, count);
}

const read = (file: string) => readFileSync(join(root, file), 'utf8');

/** The blocks of the text that would be drawn as their plain text: those whose tree is refused. */
const refusedBlocks = (text: string) => splitMarkdownBlocks(text).filter((source) => parseRequest({ kind: 'block', source }) === null);

describe('the CommonMark examples', () => {
  it('are all here', () => expect(examples.length).toBeGreaterThan(600));

  it('are each drawn as one parse of the whole text draws them', () => {
    const whole = (text: string) =>
      renderToStaticMarkup(
        <div className="message-markdown">
          <MarkdownBlock source={text} searchQuery="" compact={false} language="zh-CN" />
        </div>,
      );
    const differing = examples.filter(({ markdown }) => withoutGroups(renderToStaticMarkup(<MarkdownMessage text={markdown} />)) !== withoutGroups(whole(markdown))).map(({ number }) => number);
    expect(differing).toEqual([]);
  }, 120_000);

  describe('followed by a hostile text', () => {
    // The thread works for seconds on anything longer than an example, and answers the rest.
    slowThreadForEachTest();

    it('keep examples short enough to be told apart', () => expect(Math.max(...examples.map(({ markdown }) => markdown.length))).toBeLessThan(SLOW_THREAD_ANSWERS_UP_TO));

    it.each([
      ['a list 3,000 deep', `${'- '.repeat(3_000)}x`],
      ['5,000 emphasis marks', word(2_500)],
      ['closing stars', 'a* '.repeat(1_000)],
      ['closing brackets', 'a] '.repeat(1_000)],
    ])('draw %s after each of them as its text', async (_shape, tail) => {
      const drawnFromTree: number[] = [];
      for (const { number, markdown } of examples) {
        const { container, unmount } = render(<MarkdownMessage text={`${markdown}${tail}`} />);
        while (vi.getTimerCount() > 0) {
          await act(async () => {
            await vi.advanceTimersToNextTimerAsync();
          });
        }
        if (!container.querySelector('.markdown-plain')?.textContent?.endsWith(tail)) drawnFromTree.push(number);
        unmount();
      }
      expect(drawnFromTree).toEqual([]);
    }, 300_000);
  });
});

// What replies hold in the ordinary course: none of it nests by its text alone.
const ordinary: [string, string][] = [
  ['a fence of 260 lines of products', `\`\`\`c\n${'y = a*b*c;\n'.repeat(260)}\`\`\``],
  ['300 lines of Python comprehensions', `\`\`\`python\n${Array.from({ length: 300 }, (_, line) => `xs${line} = [x for x in range(${line}) if x < ${line} and x*2 < n]`).join('\n')}\n\`\`\``],
  ['257 list items of linked code', Array.from({ length: 257 }, (_, item) => `- [\`name${item}\`](https://example.com/${item})`).join('\n')],
  ['a task list of 257 items with bold', Array.from({ length: 257 }, (_, item) => `- [${item % 2 ? 'x' : ' '}] **Step ${item}**: check *this*`).join('\n')],
  ['a Chinese paragraph of 193 bold terms', '这是**重点**，'.repeat(193)],
  ['YAML 33 levels deep in a fence', `\`\`\`yaml\n${Array.from({ length: 33 }, (_, level) => `${'  '.repeat(level)}- key${level}:`).join('\n')}\n\`\`\``],
  ['lists nested 40 deep', Array.from({ length: 40 }, (_, level) => `${'  '.repeat(level)}- level ${level}`).join('\n')],
];

describe('ordinary replies', () => {
  it.each(ordinary)('draw %s from its tree', (_shape, text) => {
    expect(refusedBlocks(text)).toEqual([]);
    const { container } = render(<MarkdownMessage text={text} />);
    expect(container.querySelector('.markdown-plain')).toBeNull();
    expect(container.querySelectorAll('pre, li, strong').length).toBeGreaterThan(0);
  });

  it('draw no markdown document of the installed packages as its text', () => {
    const documents = sample(filesUnder('node_modules', ['.md']), 80);
    expect(documents.length).toBeGreaterThan(40);
    expect(documents.filter((file) => refusedBlocks(read(file)).length > 0)).toEqual([]);
  }, 120_000);

  it('draw the markdown documents of the installed packages block by block as one parse of each whole document', async () => {
    const documents = sample(filesUnder('node_modules', ['.md']), 50, 48_000);
    expect(documents.length).toBeGreaterThan(40);
    // Whatever they hold (badges by reference, comments, definitions at the end), none is drawn whole.
    expect(documents.filter((file) => read(file).length > 1_000 && splitMarkdownBlocks(read(file)).length === 1)).toEqual([]);
    vi.useFakeTimers();
    try {
      const drawn = async (view: ReactElement) => {
        const { container, unmount } = render(view);
        while (vi.getTimerCount() > 0) {
          await act(async () => {
            await vi.advanceTimersToNextTimerAsync();
          });
        }
        const markup = withoutGroups(container.innerHTML);
        unmount();
        return markup;
      };
      const differing: string[] = [];
      for (const file of documents) {
        const text = read(file);
        const whole = await drawn(
          <div className="message-markdown">
            <MarkdownBlock source={text} searchQuery="" compact={false} language="zh-CN" />
          </div>,
        );
        if ((await drawn(<MarkdownMessage text={text} />)) !== whole) differing.push(file);
      }
      expect(differing).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  }, 300_000);

  it('draw no source file in a fence as its text', () => {
    const sources: [string, string[]][] = [
      ['cpp', sample(filesUnder('src', ['.h', '.cpp']), 16)],
      ['javascript', sample([...filesUnder('service', ['.mjs']), ...filesUnder('node_modules/micromark-core-commonmark', ['.js'])], 8)],
      ['typescript', sample(filesUnder('web/workspace', ['.ts', '.tsx']), 8)],
      ['css', sample(filesUnder('web', ['.css']), 4)],
      ['bash', sample(filesUnder('scripts', ['.sh']), 3)],
    ];
    const refused: string[] = [];
    for (const [language, files] of sources) {
      expect(files.length).toBeGreaterThan(0);
      for (const file of files) if (refusedBlocks(`\`\`\`${language}\n${read(file)}\n\`\`\``).length > 0) refused.push(file);
    }
    expect(refused).toEqual([]);
  }, 120_000);
});
