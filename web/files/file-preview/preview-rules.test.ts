import { describe, expect, it } from 'vitest';

import { openWithEntries } from './preview-rules';

describe('openWithEntries', () => {
  it('offers the browsers the desktop names, and nothing for a name a plain object inherits', () => {
    const entries = openWithEntries('report.pdf', ['constructor', 'chrome', '__proto__', 'toString', 'edge']);
    expect(entries.map((entry) => [entry.value, entry.label])).toEqual([
      ['default', '默认应用'],
      ['chrome', 'Chrome'],
      ['edge', 'Microsoft Edge'],
      ['choose', '选择其他应用'],
    ]);
  });
});
