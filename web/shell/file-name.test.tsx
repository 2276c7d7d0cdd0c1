import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { FileName, visibleName } from './file-name';

describe('visibleName', () => {
  it.each([
    ['a right-to-left override', 'invoice\u202Efdp.exe', 'invoice<U+202E>fdp.exe'],
    ['an isolate and a mark', 'a\u2067b\u2069\u200F.txt', 'a<U+2067>b<U+2069><U+200F>.txt'],
    ['a bell', 'ring\u0007.txt', 'ring<U+0007>.txt'],
    ['an escape', 'colour\u001B[31m.log', 'colour<U+001B>[31m.log'],
    ['a carriage return and a line feed', 'two\r\nlines.md', 'two<U+000D><U+000A>lines.md'],
    ['a zero-width space', 'look\u200Balike.pdf', 'look<U+200B>alike.pdf'],
    ['a byte-order mark and a soft hyphen', '\uFEFFbom\u00AD.csv', '<U+FEFF>bom<U+00AD>.csv'],
    ['a C1 control and DEL', 'c1\u0085del\u007F.bin', 'c1<U+0085>del<U+007F>.bin'],
    ['a line separator', 'line\u2028sep.txt', 'line<U+2028>sep.txt'],
    ['blank braille cells hiding an extension', 'invoice.pdf\u2800\u2800\u2800.exe', 'invoice.pdf<U+2800><U+2800><U+2800>.exe'],
    ['Hangul fillers', '\u115F\u1160a\u3164\uFFA0.txt', '<U+115F><U+1160>a<U+3164><U+FFA0>.txt'],
    ['a combining grapheme joiner', 'e\u034F.txt', 'e<U+034F>.txt'],
    ['tag characters outside a flag', 'tag\u{E0041}\u{E007F}.txt', 'tag<U+E0041><U+E007F>.txt'],
    ['a variation selector after a letter', 'a\uFE0F.txt', 'a<U+FE0F>.txt'],
    ['a joiner that joins no emoji', 'a\u200Db 😀\u200D.txt', 'a<U+200D>b 😀<U+200D>.txt'],
    ['a run of wide spaces', 'invoice.pdf\u3000\u2003 \u00A0.exe', 'invoice.pdf<U+3000><U+2003> <U+00A0>.exe'],
    ['emoji with their selectors, tones, joiners, keycaps and flag tags', '❤\uFE0F👩🏽\u200D💻1\uFE0F\u20E3🏴\u{E0067}\u{E0062}\u{E0065}\u{E006E}\u{E0067}\u{E007F}.txt', '❤\uFE0F👩🏽\u200D💻1\uFE0F\u20E3🏴\u{E0067}\u{E0062}\u{E0065}\u{E006E}\u{E0067}\u{E007F}.txt'],
    ['one ideographic space between words', '季度\u3000报告.docx', '季度\u3000报告.docx'],
    ['an ordinary Chinese name with spaces', '季度 报告 (终稿).docx', '季度 报告 (终稿).docx'],
    ['Arabic letters, which keep their own direction', 'تقرير.pdf', 'تقرير.pdf'],
  ])('shows %s visibly', (_case, name, shown) => {
    expect(visibleName(name)).toBe(shown);
  });

  it('isolates the name from the text around it', () => {
    const { container } = render(
      <p>
        file: <FileName name={'invoice\u202Efdp.exe'} className="task-file-name" />
      </p>,
    );
    const isolated = container.querySelector('bdi.task-file-name');
    expect(isolated?.textContent).toBe('invoice<U+202E>fdp.exe');
  });
});
