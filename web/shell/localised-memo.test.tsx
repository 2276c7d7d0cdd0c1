import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import { memoLocalised } from './localised-memo';
import { i18n, t } from './messages';

afterEach(async () => {
  await act(() => i18n.changeLanguage('zh-CN'));
});

describe('memoLocalised', () => {
  it('draws a memoised view again when the language changes, and not when nothing changed', async () => {
    let renders = 0;
    const Actions = memoLocalised(function Actions({ label }: { label: string }) {
      renders += 1;
      return <button type="button">{`${label} ${t('复制')}`}</button>;
    });
    const { rerender } = render(<Actions label="A" />);
    rerender(<Actions label="A" />);
    expect(renders).toBe(1);
    await act(() => i18n.changeLanguage('en'));
    expect(screen.getByRole('button').textContent).toBe('A Copy');
    expect(renders).toBe(2);
  });
});
