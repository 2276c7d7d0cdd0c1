import { act, render, screen } from '@testing-library/react';
import type { Root } from 'hast';
import type { Components } from 'react-markdown';
import { afterEach, describe, expect, it } from 'vitest';

import { i18n, t } from '../../shell/messages';
import { useLanguage } from '../../shell/use-language';
import { SteppedTree } from './SteppedTree';

afterEach(async () => {
  await act(async () => {
    await i18n.changeLanguage('zh-CN');
  });
});

describe('a small tree drawn whole', () => {
  it('keeps its elements while it scrolls in and out of view, and draws them again for a new language or query', async () => {
    let drawn = 0;
    const components: Components = {
      pre: ({ children }) => {
        drawn += 1;
        return (
          <pre aria-label={t('代码')}>
            {children}
          </pre>
        );
      },
    };
    const tree: Root = { type: 'root', children: [{ type: 'element', tagName: 'pre', properties: {}, children: [{ type: 'text', value: 'let a = 1' }] }] };
    // As the page draws it: again when the language changes.
    const Localised = ({ inView, searchQuery }: { inView: boolean; searchQuery: string }) => (
      <SteppedTree tree={tree} searchQuery={searchQuery} components={components} inView={inView} language={useLanguage()} />
    );
    const view = (inView: boolean, searchQuery = '') => <Localised inView={inView} searchQuery={searchQuery} />;
    const { rerender } = render(view(false));
    expect(drawn).toBe(1);

    rerender(view(true));
    rerender(view(false));
    expect(drawn).toBe(1);

    await act(async () => {
      await i18n.changeLanguage('en');
    });
    expect(drawn).toBe(2);
    expect(screen.getByLabelText('Code')).toBeTruthy();

    rerender(view(false, 'let'));
    expect(drawn).toBe(3);
  });
});
