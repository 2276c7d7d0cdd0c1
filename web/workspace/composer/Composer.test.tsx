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

function composer(text: string, textareaRef = createRef<HTMLTextAreaElement>()) {
  return (
    <Composer
      draft={{ ...freshNewConversationDraft(), text }}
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
    />
  );
}

describe('the composer box', () => {
  afterEach(() => vi.unstubAllGlobals());

  // The box's content height is `content` px; its client height follows the height it was given.
  it.each([
    ['appended text that still fits leaves the height', 'abc', 40, '40px', false],
    ['appended text that overflows grows the box', 'abc', 60, '60px', false],
    ['appended text past the largest height stops at it', 'abc', 400, '180px', false],
    ['a box at its largest height is left alone', 'abc', 500, '180px', false],
    ['shorter text is measured again and shrinks the box', 'a', 20, '20px', true],
    ['text changed in the middle is measured again', 'aXb', 40, '40px', true],
  ])('%s', (_name, next, content, height, measuredAgain) => {
    const textareaRef = createRef<HTMLTextAreaElement>();
    const view = render(composer('ab', textareaRef));
    const box = textareaRef.current!;
    let contentHeight = 40;
    let measuredAtAuto = false;
    let measured = false;
    Object.defineProperty(box, 'clientHeight', { configurable: true, get: () => parseInt(box.style.height, 10) || 0 });
    Object.defineProperty(box, 'scrollHeight', {
      configurable: true,
      get: () => {
        measured = true;
        if (box.style.height === 'auto') measuredAtAuto = true;
        return box.style.height === 'auto' ? contentHeight : Math.max(contentHeight, box.clientHeight);
      },
    });
    box.style.height = content === 500 ? '180px' : '40px';
    contentHeight = content;
    measured = false;
    view.rerender(composer(next, textareaRef));
    expect(box.style.height).toBe(height);
    expect(measuredAtAuto).toBe(measuredAgain);
    // A box already at its largest is not measured at all while text is appended.
    if (content === 500) expect(measured).toBe(false);
  });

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
    render(composer('a long line that wraps when the box narrows'));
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
