// The CommonMark reference examples as an outside corpus of markdown shapes: each is drawn block by
// block exactly as one parse of the whole text draws it, and none of them can hide deep nesting that
// follows it from the nesting guard, whatever block it leaves open.
import commonmark from 'commonmark-spec';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';

import { MarkdownBlock, MarkdownMessage } from './MarkdownMessage';
import { nestsTooDeep } from './markdown-nesting';
import { word } from './test-support/deep-shapes';

// The examples write a tab as an arrow.
const examples = commonmark.tests.map(({ markdown, number }) => ({ number, markdown: markdown.replaceAll('→', '\t') }));

const followers: [string, string][] = [
  ['a list 3,000 deep', `${'- '.repeat(3_000)}x`],
  ['5,000 emphasis marks', word(2_500)],
  ['5,000 brackets', `${'['.repeat(5_000)}x${']'.repeat(5_000)}`],
];

describe('the CommonMark examples', () => {
  it('are all here', () => expect(examples.length).toBeGreaterThan(600));

  it.each(followers)('hide no %s that follows one of them', (_shape, deep) => {
    const missed = examples.filter(({ markdown }) => !nestsTooDeep(`${markdown}${deep}`)).map(({ number }) => number);
    expect(missed).toEqual([]);
  });

  it('are each drawn as one parse of the whole text draws them', () => {
    const whole = (text: string) =>
      renderToStaticMarkup(
        <div className="message-markdown">
          <MarkdownBlock source={text} searchQuery="" compact={false} language="zh-CN" />
        </div>,
      );
    const differing = examples.filter(({ markdown }) => renderToStaticMarkup(<MarkdownMessage text={markdown} />) !== whole(markdown)).map(({ number }) => number);
    expect(differing).toEqual([]);
  }, 120_000);
});
