import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { Modal } from './Modal';

function Host({ keepOpen = false, onClose = () => undefined }: { keepOpen?: boolean; onClose?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        open
      </button>
      <input aria-label="elsewhere" />
      {open && (
        <Modal
          title="Settings"
          subtitle="General"
          close={() => {
            onClose();
            if (!keepOpen) setOpen(false);
          }}
        >
          <input aria-label="inside" />
        </Modal>
      )}
    </>
  );
}

describe('Modal', () => {
  it('opens modally, labelled by its title and described by its subtitle', async () => {
    render(<Host />);
    await userEvent.click(screen.getByRole('button', { name: 'open' }));
    const dialog = document.querySelector('dialog')!;
    expect(dialog.open).toBe(true);
    expect(dialog.className).toBe('modal conversation-modal');
    expect(document.getElementById(dialog.getAttribute('aria-labelledby')!)?.textContent).toBe('Settings');
    expect(document.getElementById(dialog.getAttribute('aria-describedby')!)?.textContent).toBe('General');
  });

  it('hands Escape to its caller and stays open when the caller keeps it', async () => {
    const onClose = vi.fn();
    render(<Host keepOpen onClose={onClose} />);
    await userEvent.click(screen.getByRole('button', { name: 'open' }));
    await userEvent.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(document.querySelector('dialog')?.open).toBe(true);
  });

  it('reopens when the browser closes it by itself while its caller still shows it', async () => {
    render(<Host keepOpen />);
    await userEvent.click(screen.getByRole('button', { name: 'open' }));
    const dialog = document.querySelector('dialog')!;
    dialog.close();
    expect(dialog.open).toBe(true);
  });

  it('closes through its close button and returns focus to what opened it', async () => {
    render(<Host />);
    const opener = screen.getByRole('button', { name: 'open' });
    await userEvent.click(opener);
    await userEvent.click(screen.getByRole('button', { name: '关闭' }));
    expect(document.querySelector('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('marks the document while any dialog is open, so the page behind holds still', async () => {
    function Stack({ outer, inner }: { outer: boolean; inner: boolean }) {
      return outer ? (
        <Modal title="Preview" close={() => undefined}>
          {inner ? <Modal title="Unsaved changes" close={() => undefined} /> : null}
        </Modal>
      ) : null;
    }
    const marked = () => document.documentElement.hasAttribute('data-dialog-open');
    const view = render(<Stack outer={false} inner={false} />);
    expect(marked()).toBe(false);
    view.rerender(<Stack outer inner />);
    expect(marked()).toBe(true);
    // The dialog on top closes; the one under it is still open.
    view.rerender(<Stack outer inner={false} />);
    expect(marked()).toBe(true);
    view.rerender(<Stack outer={false} inner={false} />);
    expect(marked()).toBe(false);
  });

  it('does not steal focus back from elsewhere in the page', async () => {
    function Outside() {
      const [open, setOpen] = useState(true);
      return (
        <>
          <input aria-label="elsewhere" onFocus={() => setOpen(false)} />
          {open && <Modal title="T" close={() => undefined} />}
        </>
      );
    }
    render(<Outside />);
    act(() => screen.getByRole('textbox', { name: 'elsewhere', hidden: true }).focus());
    expect(document.querySelector('dialog')).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'elsewhere', hidden: true }));
  });
});
