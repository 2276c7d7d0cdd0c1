import { act, render, screen } from '@testing-library/react';
import { createRef } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { freshNewConversationDraft } from '../drafts/draft-model';
import { Composer, type ComposerCompletion } from './Composer';

const quietCompletion: ComposerCompletion = {
  scopeKey: 'scope',
  owner: false,
  peers: [],
  localNodeID: undefined,
  project: null,
  workbenchAvailable: false,
  addReference: () => false,
  runSlashAction: () => undefined,
  setNotice: () => undefined,
};

describe('the composer box', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('fits its height again when only its width changes', () => {
    let notify: () => void = () => undefined;
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(callback: () => void) {
          notify = callback;
        }
        observe() {}
        disconnect() {}
      },
    );
    const textareaRef = createRef<HTMLTextAreaElement>();
    render(
      <Composer
        draft={{ ...freshNewConversationDraft(), text: 'a long line that wraps when the box narrows' }}
        subject={undefined}
        selected={false}
        canWrite
        rejected={false}
        busy={false}
        stopControl={null}
        stopPhase={null}
        sendMode="enter"
        modelGuideRequired={false}
        saveFailed={false}
        textareaRef={textareaRef}
        onEdit={() => undefined}
        onSubmit={() => undefined}
        onStop={() => undefined}
        onRemoveReference={() => undefined}
        completion={quietCompletion}
      />,
    );
    const box = screen.getByRole('textbox', { name: '会话消息' }) as HTMLTextAreaElement;
    let width = 600;
    let lines = 1;
    vi.spyOn(box, 'getBoundingClientRect').mockImplementation(() => ({ width }) as DOMRect);
    Object.defineProperty(box, 'scrollHeight', { configurable: true, get: () => lines * 20 });
    width = 300;
    lines = 3;
    act(() => notify());
    expect(box.style.height).toBe('60px');
  });
});
