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
