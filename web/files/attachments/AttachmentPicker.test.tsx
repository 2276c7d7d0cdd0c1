import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { AttachmentPicker } from './AttachmentPicker';

// Uploads never answer: these tests look only at what a drop adds.
vi.mock('../../shell/api', async (original) => ({
  ...(await original<typeof import('../../shell/api')>()),
  apiRequest: () => new Promise(() => undefined),
}));

afterEach(() => vi.restoreAllMocks());

function composerPage() {
  const onChange = vi.fn();
  render(
    <div>
      <aside data-testid="outside">rail</aside>
      <div className="conversation-center">
        <p data-testid="transcript">transcript</p>
        <div role="dialog" data-testid="dialog">
          dialog
        </div>
        <form>
          <AttachmentPicker composer files={[]} onChange={onChange} />
        </form>
      </div>
    </div>,
  );
  return onChange;
}

/** A drag event carrying one entry: a file, or a folder as the browser hands it over. */
function dragEvent(type: string, folder: boolean) {
  const file = new File(['x'], folder ? 'photos' : 'notes.txt');
  const event = new Event(type, { bubbles: true, cancelable: true });
  const dataTransfer = {
    types: ['Files'],
    files: [file],
    items: [{ kind: 'file', webkitGetAsEntry: () => ({ isDirectory: folder }) }],
    dropEffect: 'none',
  };
  Object.defineProperty(event, 'dataTransfer', { value: dataTransfer });
  return { event, dataTransfer };
}

describe('dropping files over the page', () => {
  it.each([
    ['a file on the transcript', 'transcript', false, 'copy', true, null],
    ['a file outside the conversation', 'outside', false, 'none', false, null],
    ['a file on a dialog over the conversation', 'dialog', false, 'none', false, null],
    ['a folder on the transcript', 'transcript', true, 'copy', false, '暂不支持拖入文件夹，请选择其中的文件。'],
  ] as const)('%s', (_case, target, folder, effect, added, alert) => {
    const onChange = composerPage();
    const over = dragEvent('dragover', folder);
    const drop = dragEvent('drop', folder);
    act(() => {
      screen.getByTestId(target).dispatchEvent(over.event);
      screen.getByTestId(target).dispatchEvent(drop.event);
    });
    // The browser never opens a dropped file, wherever it lands.
    expect([over.event.defaultPrevented, drop.event.defaultPrevented]).toEqual([true, true]);
    expect(over.dataTransfer.dropEffect).toBe(effect);
    // The picker reports each change as an updater of the list before it.
    const list = onChange.mock.calls.reduce((items: { file: File }[], [update]) => update(items), []);
    expect(list.map((item) => item.file.name)).toEqual(added ? ['notes.txt'] : []);
    if (alert) expect(screen.getByRole('alert').textContent).toBe(alert);
    else expect(screen.queryByRole('alert')).toBeNull();
  });
});

// Files from a file manager reach this WebKit's pages as addresses only, and only a file input
// the page leaves alone receives the files themselves.
describe('dropping files from a file manager', () => {
  const addresses = ['text/uri-list', 'text/html'];

  function drag(type: string, types: readonly string[]) {
    const event = new Event(type, { bubbles: true, cancelable: true });
    const dataTransfer = { types, files: [], items: [], dropEffect: 'copy' };
    Object.defineProperty(event, 'dataTransfer', { value: dataTransfer });
    return { event, dataTransfer };
  }
  const catcher = () => document.querySelector<HTMLInputElement>('input.composer-drop-catcher');
  const listOf = (onChange: ReturnType<typeof composerPage>) =>
    onChange.mock.calls.reduce((items: { file: File }[], [update]) => update(items), []).map((item) => item.file.name);

  async function dropThroughCatcher(files: File[]) {
    const input = catcher() as HTMLInputElement;
    Object.defineProperty(input, 'files', { configurable: true, value: files });
    await act(async () => {
      input.dispatchEvent(new Event('change', { bubbles: true }));
    });
  }

  it.each([
    ['over the transcript', 'transcript', addresses, false, true, true],
    ['outside the conversation', 'outside', addresses, false, true, false],
    ['over a dialog in the conversation', 'dialog', addresses, false, true, false],
    ['begun inside the page', 'transcript', addresses, true, false, false],
    ['of a link from a browser', 'transcript', [...addresses, 'text/plain'], false, false, false],
  ] as const)('a drag %s', (_case, target, types, inPage, takenOver, catches) => {
    composerPage();
    if (inPage) act(() => void screen.getByTestId('outside').dispatchEvent(new Event('dragstart', { bubbles: true })));
    const over = drag('dragover', types);
    act(() => void screen.getByTestId(target).dispatchEvent(over.event));
    // Taken over, the address is neither typed into the composer nor opened.
    expect(over.event.defaultPrevented).toBe(takenOver);
    if (takenOver) expect(over.dataTransfer.dropEffect).toBe('none');
    expect(catcher()?.classList.contains('is-active')).toBe(catches);
    const drop = drag('drop', types);
    act(() => void screen.getByTestId(target).dispatchEvent(drop.event));
    expect(drop.event.defaultPrevented).toBe(takenOver);
  });

  it('lets the catcher take the drop and adds what it received', async () => {
    const onChange = composerPage();
    act(() => void screen.getByTestId('transcript').dispatchEvent(drag('dragover', addresses).event));
    const input = catcher() as HTMLInputElement;
    const over = drag('dragover', addresses);
    const drop = drag('drop', addresses);
    act(() => {
      input.dispatchEvent(over.event);
      input.dispatchEvent(drop.event);
    });
    expect([over.event.defaultPrevented, drop.event.defaultPrevented]).toEqual([false, false]);
    await dropThroughCatcher([new File(['a'], 'a.txt'), new File([], 'empty.txt')]);
    expect(listOf(onChange)).toEqual(['a.txt', 'empty.txt']);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('puts the catcher aside once the pointer moves again, so a drag that left the window leaves no trap', () => {
    composerPage();
    act(() => void screen.getByTestId('transcript').dispatchEvent(drag('dragover', addresses).event));
    expect(catcher()?.classList.contains('is-active')).toBe(true);
    act(() => void catcher()?.dispatchEvent(new Event('pointermove', { bubbles: true })));
    expect(catcher()?.classList.contains('is-active')).toBe(false);
  });

  it('refuses a folder, which arrives as an empty file that cannot be read', async () => {
    const onChange = composerPage();
    act(() => void screen.getByTestId('transcript').dispatchEvent(drag('dragover', addresses).event));
    const folder = new File([], 'photos');
    folder.arrayBuffer = () => Promise.reject(new DOMException('unreadable', 'NotReadableError'));
    await dropThroughCatcher([new File(['a'], 'a.txt'), folder]);
    expect(listOf(onChange)).toEqual([]);
    expect(screen.getByRole('alert').textContent).toBe('暂不支持拖入文件夹，请选择其中的文件。');
  });
});
