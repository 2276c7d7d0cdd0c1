import { act, fireEvent, render, screen } from '@testing-library/react';
import { createRef } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { type ContextReference, type ConversationDraft, freshNewConversationDraft } from '../drafts/draft-model';
import { Composer, type ComposerCompletion } from './Composer';

const quietCompletion: ComposerCompletion = {
  scopeKey: 'scope',
  owner: false,
  peers: [],
  localNodeID: undefined,
  connected: true,
  project: null,
  workbenchAvailable: false,
  addReference: () => false,
  runSlashAction: () => undefined,
  setNotice: () => undefined,
};

function composer(text: string, textareaRef = createRef<HTMLTextAreaElement>(), draft: Partial<ConversationDraft> = {}) {
  return (
    <Composer
      draft={{ ...freshNewConversationDraft(), text, ...draft }}
      subject={undefined}
      selected={false}
      canWrite
      rejected={false}
      busy={false}
      stopControl={null}
      stopPhase={null}
      sendMode="enter"
      selection={0}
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

/** Animation frames held until the test runs them. */
function heldFrames() {
  let frames: FrameRequestCallback[] = [];
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
  vi.stubGlobal('cancelAnimationFrame', (handle: number) => {
    frames[handle - 1] = () => undefined;
  });
  return {
    run() {
      const due = frames;
      frames = [];
      act(() => due.forEach((callback) => callback(0)));
    },
  };
}

describe('the composer box', () => {
  afterEach(() => vi.unstubAllGlobals());

  // The box's content height is `content` px; its client height follows the height it was given.
  it.each([
    ['appended text that still fits leaves the height', ['abc'], 40, '40px', false],
    ['appended text that overflows grows the box', ['abc'], 60, '60px', false],
    ['appended text past the largest height stops at it', ['abc'], 400, '180px', false],
    ['a box at its largest height is left alone', ['abc'], 500, '180px', false],
    ['shorter text is measured again and shrinks the box', ['a'], 20, '20px', true],
    ['text changed in the middle is measured again', ['aXb'], 40, '40px', true],
    ['a deletion among appends in one frame measures again', ['abc', 'ab', 'abd'], 40, '40px', true],
    ['several appends in one frame grow the box once', ['abc', 'abcd', 'abcde'], 60, '60px', false],
  ])('%s', (_name, edits, content, height, measuredAgain) => {
    const frames = heldFrames();
    const textareaRef = createRef<HTMLTextAreaElement>();
    const view = render(composer('ab', textareaRef));
    const box = textareaRef.current!;
    frames.run();
    let contentHeight = 40;
    let measuredAtAuto = false;
    let measurements = 0;
    Object.defineProperty(box, 'clientHeight', { configurable: true, get: () => parseInt(box.style.height, 10) || 0 });
    Object.defineProperty(box, 'scrollHeight', {
      configurable: true,
      get: () => {
        measurements += 1;
        if (box.style.height === 'auto') measuredAtAuto = true;
        return box.style.height === 'auto' ? contentHeight : Math.max(contentHeight, box.clientHeight);
      },
    });
    box.style.height = content === 500 ? '180px' : '40px';
    contentHeight = content;
    for (const text of edits) view.rerender(composer(text, textareaRef));
    // Nothing is measured inside the edit itself, only in the next frame.
    expect(measurements).toBe(0);
    frames.run();
    expect(box.style.height).toBe(height);
    expect(measuredAtAuto).toBe(measuredAgain);
    // A box already at its largest is not measured at all while text is appended.
    if (content === 500) expect(measurements).toBe(0);
    else expect(measurements).toBeLessThanOrEqual(2);
  });

  it('puts the caret into the text box on a press on its padding, but leaves its controls and texts their own', () => {
    const { container } = render(composer('draft', undefined, { quote: { text: 'a passage to select', author: 'user' } }));
    const box = screen.getByRole('textbox', { name: '会话消息' });
    const usageLine = container.querySelector('.composer-input-usage')!;
    expect(fireEvent.mouseDown(usageLine, { button: 0 })).toBe(false);
    expect(document.activeElement).toBe(box);

    box.blur();
    // Left to the browser: a control, a press with another button, and text that a press selects.
    const send = screen.getByRole('button', { name: '发送消息' });
    const quoteText = screen.getByText('a passage to select');
    const count = container.querySelector('.composer-input-count')!;
    for (const [target, button] of [[send, 0], [usageLine, 2], [quoteText, 0], [count, 0]] as const) {
      expect(fireEvent.mouseDown(target, { button })).toBe(true);
    }
    expect(document.activeElement).not.toBe(box);
  });

  it('leaves the box to the style sheet where the browser fits fields by their content', () => {
    const frames = heldFrames();
    vi.stubGlobal('CSS', { supports: (property: string, value: string) => property === 'field-sizing' && value === 'content' });
    const textareaRef = createRef<HTMLTextAreaElement>();
    const view = render(composer('ab', textareaRef));
    const box = textareaRef.current!;
    const read = vi.fn(() => 400);
    Object.defineProperty(box, 'scrollHeight', { configurable: true, get: read });
    view.rerender(composer('a', textareaRef));
    view.rerender(composer('abc', textareaRef));
    frames.run();
    expect(box.style.height).toBe('');
    expect(read).not.toHaveBeenCalled();
  });

  it('fits its height again when only its width changes', () => {
    heldFrames();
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

describe('a file reference chip', () => {
  it('shows blank-drawing characters of the folder, the name and the tooltip as codes', () => {
    const reference: ContextReference = {
      kind: 'file', id: 'r1', projectID: 'p1', projectName: 'web\u3164', path: 'docs\u2800\u2800/invoice.pdf\u2800\u2800.exe',
    };
    const { container } = render(composer('', createRef(), { references: [reference] }));
    const chip = container.querySelector('.composer-context-chip.is-file')!;
    expect(chip.querySelector('small')?.textContent).toBe('docs<U+2800><U+2800>/');
    expect(chip.querySelector('strong')?.textContent).toBe('invoice.pdf<U+2800><U+2800>.exe');
    expect(chip.getAttribute('title')).toBe('web<U+3164> / docs<U+2800><U+2800>/invoice.pdf<U+2800><U+2800>.exe');
    expect(screen.getByRole('button', { name: '移除引用 docs<U+2800><U+2800>/invoice.pdf<U+2800><U+2800>.exe' })).toBeTruthy();
  });
});
