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
