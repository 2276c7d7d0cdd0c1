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
    // Selectors and joiners that writing needs stay where they belong to it; moved anywhere else, as
    // someone making a name look like another would, they are shown.
    ['an ideographic variation selector in a Japanese place name', '葛\u{E0100}飾区の見積書.pdf', '葛\u{E0100}飾区の見積書.pdf'],
    ['a variation selector after a CJK compatibility ideograph', '\uFA50\uFE00譜.txt', '\uFA50\uFE00譜.txt'],
    ['Mongolian free variation selectors after Mongolian letters', 'ᠭ\u180Bᠠᠵᠠᠷ\u180F.txt', 'ᠭ\u180Bᠠᠵᠠᠷ\u180F.txt'],
    ['a non-joiner inside a Persian word', 'گزارش\u200Cها.pdf', 'گزارش\u200Cها.pdf'],
    ['a joiner inside a Sinhala word', 'ශ්\u200Dරී.txt', 'ශ්\u200Dරී.txt'],
    ['two ideographic spaces indenting a Chinese name', '\u3000\u3000第一章.txt', '\u3000\u3000第一章.txt'],
    ['a second selector after an ideograph', '葛\u{E0100}\u{E0101}.pdf', '葛\u{E0100}<U+E0101>.pdf'],
    ['an ideographic selector after a Latin letter', 'report\u{E0100}.pdf', 'report<U+E0100>.pdf'],
    ['selectors before a hidden extension', 'invoice.pdf\uFE00\uFE00.exe', 'invoice.pdf<U+FE00><U+FE00>.exe'],
    ['a Mongolian selector after a Latin letter', 'a\u180B.txt', 'a<U+180B>.txt'],
    ['a selector at the start', '\uFE00葛.txt', '<U+FE00>葛.txt'],
    ['a non-joiner at the end of a Persian word', 'گزارش\u200C.pdf', 'گزارش<U+200C>.pdf'],
    ['a non-joiner at the start', '\u200Cگزارش.pdf', '<U+200C>گزارش.pdf'],
    ['two non-joiners in a Persian word', 'گزارش\u200C\u200Cها.pdf', 'گزارش<U+200C><U+200C>ها.pdf'],
    ['a joiner between Latin letters', 'pay\u200Dpal.exe', 'pay<U+200D>pal.exe'],
    ['a non-joiner between ideographs', '报\u200C告.pdf', '报<U+200C>告.pdf'],
    ['a joiner between two scripts', 'ش\u200Dक.txt', 'ش<U+200D>क.txt'],
    ['a joiner next to a separator', 'ශ්\u200D.txt', 'ශ්<U+200D>.txt'],
    ['three ideographic spaces at the start', '\u3000\u3000\u3000第一章.txt', '<U+3000><U+3000><U+3000>第一章.txt'],
    ['two ideographic spaces before a Latin name', '\u3000\u3000invoice.exe', '<U+3000><U+3000>invoice.exe'],
    ['two ideographic spaces later in a Chinese name', '第一章\u3000\u3000第二节.txt', '第一章<U+3000><U+3000>第二节.txt'],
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
