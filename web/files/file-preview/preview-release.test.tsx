// What a closed preview gives back besides a PDF's engine: the document part still being read, and
// the search highlight that holds ranges in the closed dialog's text.
import { renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { useDocumentPart } from './use-document-part';
import { useOfficeSearch } from './use-office-search';

const reads = vi.hoisted(() => [] as AbortSignal[]);

vi.mock('../../shell/api', async (original) => ({
  ...(await original<typeof import('../../shell/api')>()),
  apiRequest: (_path: string, _body: unknown, options: { signal?: AbortSignal } = {}) => {
    if (options.signal) reads.push(options.signal);
    return new Promise(() => {});
  },
}));

afterEach(() => {
  reads.length = 0;
  vi.unstubAllGlobals();
  document.body.replaceChildren();
});

describe('a closed preview', () => {
  it('aborts the read of the part it was loading', () => {
    const request = { path: '/task-files/uploads/u1', name: 'report.docx', page: 1, sheet: 0, offset: 0, reload: 0, enabled: true, clearActionError: () => {} };
    const hook = renderHook(() => useDocumentPart(request));
    expect(reads.map((signal) => signal.aborted)).toEqual([false]);
    hook.unmount();
    expect(reads.map((signal) => signal.aborted)).toEqual([true]);
  });

  it('takes its search highlight, and the ranges in its text, out of the page', () => {
    const registry = new Map<string, unknown>();
    vi.stubGlobal('CSS', { highlights: registry });
    vi.stubGlobal('Highlight', class {
      constructor(...ranges: Range[]) {
        Object.assign(this, { ranges });
      }
    });
    const content = document.createElement('div');
    content.innerHTML = '<pre class="office-text">needle in a needle stack</pre>';
    document.body.append(content);
    const hook = renderHook(() => useOfficeSearch({ current: content }, 'needle', true));
    expect(hook.result.current).toBe(2);
    expect(registry.has('office-search')).toBe(true);
    hook.unmount();
    expect(registry.has('office-search')).toBe(false);
  });
});
