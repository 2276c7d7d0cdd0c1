import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { DiffLines } from './DiffLines';

describe('DiffLines', () => {
  it('marks added and removed lines and hunk headers, but not the file headers', () => {
    const { container } = render(<DiffLines lines={['--- /dev/null', '+++ b/notes.md', '@@ -0,0 +1,2 @@', '+# 0.1.35', '-old', ' same']} />);
    const tones = [...container.querySelectorAll('.diff-line')].map((line) => line.className.replace('diff-line', '').trim());
    expect(tones).toEqual(['', '', 'is-hunk', 'is-added', 'is-removed', '']);
    expect(container.querySelector('pre')!.textContent).toBe('--- /dev/null\n+++ b/notes.md\n@@ -0,0 +1,2 @@\n+# 0.1.35\n-old\n same\n');
  });
});
