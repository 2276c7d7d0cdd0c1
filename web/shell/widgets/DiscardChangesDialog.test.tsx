import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';

import { useUnsavedChangesGuard } from './DiscardChangesDialog';

function Editor({ unsaved, busy, action }: { unsaved: boolean; busy: boolean; action: () => void }) {
  const guard = useUnsavedChangesGuard(unsaved, busy);
  return (
    <>
      <button type="button" onClick={() => guard.request(action)}>
        leave
      </button>
      {guard.confirmation}
    </>
  );
}

describe('useUnsavedChangesGuard', () => {
  it('runs the action at once without unsaved changes', async () => {
    const action = vi.fn();
    render(<Editor unsaved={false} busy={false} action={action} />);
    await userEvent.click(screen.getByRole('button', { name: 'leave' }));
    expect(action).toHaveBeenCalledTimes(1);
    expect(document.querySelector('dialog')).toBeNull();
  });

  it('asks first with unsaved changes: keep drops the action, discard runs it', async () => {
    const action = vi.fn();
    render(<Editor unsaved busy={false} action={action} />);
    await userEvent.click(screen.getByRole('button', { name: 'leave' }));
    expect(screen.getByRole('heading', { name: '放弃未保存的修改？' })).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: '继续编辑' }));
    expect(action).not.toHaveBeenCalled();
    expect(document.querySelector('dialog')).toBeNull();

    await userEvent.click(screen.getByRole('button', { name: 'leave' }));
    await userEvent.click(screen.getByRole('button', { name: '放弃修改' }));
    expect(action).toHaveBeenCalledTimes(1);
    expect(document.querySelector('dialog')).toBeNull();
  });

  it('ignores every request while an operation runs, and its discard does nothing then', async () => {
    const action = vi.fn();
    const { rerender } = render(<Editor unsaved busy action={action} />);
    await userEvent.click(screen.getByRole('button', { name: 'leave' }));
    expect(document.querySelector('dialog')).toBeNull();

    rerender(<Editor unsaved busy={false} action={action} />);
    await userEvent.click(screen.getByRole('button', { name: 'leave' }));
    rerender(<Editor unsaved busy action={action} />);
    const discard = screen.getByRole('button', { name: '放弃修改' });
    expect(discard).toHaveProperty('disabled', true);
    discard.click();
    expect(action).not.toHaveBeenCalled();
  });
});
