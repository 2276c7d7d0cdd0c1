import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { PageRoot } from './PageRoot';

vi.mock('./App', () => ({
  App() {
    throw new Error('render fault in the workspace');
  },
}));

describe('PageRoot', () => {
  it('shows a way to draw the page again instead of a blank window after a render fault', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(<PageRoot />);
    expect(screen.getByRole('button', { name: '重新加载此区域' })).toBeTruthy();
    vi.restoreAllMocks();
  });
});
