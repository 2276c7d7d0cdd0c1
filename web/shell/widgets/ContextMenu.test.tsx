import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { ContextMenu, MENU_OPEN_EVENT, clampMenuPosition, useContextMenu, type ContextMenuAction } from './ContextMenu';

function Row({ name, actions, tip }: { name: string; actions: ContextMenuAction[]; tip?: string }) {
  const menu = useContextMenu(tip);
  return (
    <div data-testid={`row-${name}`} onContextMenu={menu.context} onKeyDown={menu.keyboard} tabIndex={0}>
      <button type="button" disabled>
        {`${name} disabled`}
      </button>
      <button type="button">{`${name} open`}</button>
      <button type="button" {...menu.trigger}>
        {`${name} menu`}
      </button>
      <ContextMenu menu={menu} label={`${name} actions`} actions={actions} />
    </div>
  );
}

const actions = (select = vi.fn()): ContextMenuAction[] => [
  { id: 'rename', label: 'Rename', select },
  { id: 'pin', label: 'Pin', disabled: true, select },
  { id: 'copy', label: 'Copy', hint: 'to clipboard', select },
  { id: 'delete', label: 'Delete', danger: true, select },
];

afterEach(() => vi.restoreAllMocks());

describe('clampMenuPosition', () => {
  const viewport = { width: 800, height: 600 };
  const size = { width: 200, height: 150 };
  it.each([
    [{ x: 100, y: 100 }, { left: 100, top: 100 }],
    [{ x: 790, y: 590 }, { left: 592, top: 442 }],
    [{ x: 0, y: 0 }, { left: 8, top: 8 }],
    [{ x: -50, y: 700 }, { left: 8, top: 442 }],
  ])('keeps %j 8 px inside the viewport', (position, expected) => {
    expect(clampMenuPosition(position, size, viewport)).toEqual(expected);
  });

  it('pins a menu larger than the viewport to the margin', () => {
    expect(clampMenuPosition({ x: 50, y: 50 }, { width: 900, height: 700 }, viewport)).toEqual({ left: 8, top: 8 });
  });
});

describe('ContextMenu', () => {
  it('keeps its trigger\'s tooltip while the menu is open and after a press', async () => {
    const user = userEvent.setup();
    const select = vi.fn();
    render(<Row name="row" tip={'More actions\nRunning'} actions={actions(select)} />);
    const trigger = screen.getByRole('button', { name: 'row menu' });
    expect(trigger.title).toBe('More actions\nRunning');
    await user.click(trigger);
    expect(screen.getByRole('menu')).toBeTruthy();
    expect(trigger.title).toBe('More actions\nRunning');
    await user.click(screen.getByRole('menuitem', { name: /Rename/ }));
    expect(select).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(trigger.title).toBe('More actions\nRunning');
  });

  it('opened inside a modal dialog, joins the dialog so it is not inert', async () => {
    render(
      <dialog open>
        <Row name="inside" actions={actions()} />
      </dialog>,
    );
    await userEvent.click(screen.getByRole('button', { name: 'inside menu' }));
    expect(screen.getByRole('menu').closest('dialog')).not.toBeNull();
    render(<Row name="outside" actions={actions()} />);
    await userEvent.click(screen.getByRole('button', { name: 'outside menu' }));
    expect(screen.getByRole('menu', { name: 'outside actions' }).parentElement).toBe(document.body);
  });

  it('opens at the pointer, clamped into the viewport, with the first enabled entry focused', () => {
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue(
      DOMRect.fromRect({ x: 0, y: 0, width: 200, height: 150 }),
    );
    render(<Row name="a" actions={actions()} />);
    fireEvent.contextMenu(screen.getByTestId('row-a'), { clientX: window.innerWidth - 5, clientY: window.innerHeight - 5 });
    const menu = screen.getByRole('menu', { name: 'a actions' });
    expect(menu.style.left).toBe(`${window.innerWidth - 208}px`);
    expect(menu.style.top).toBe(`${window.innerHeight - 158}px`);
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'Rename' }));
  });

  it("places a menu opened at coordinate 0 at the row's first enabled button", () => {
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      if (this.textContent === 'a open') return DOMRect.fromRect({ x: 40, y: 60, width: 50, height: 20 });
      return DOMRect.fromRect({ x: 0, y: 0, width: 10, height: 10 });
    });
    render(<Row name="a" actions={actions()} />);
    fireEvent.contextMenu(screen.getByTestId('row-a'), { clientX: 0, clientY: 0 });
    const menu = screen.getByRole('menu');
    expect([menu.style.left, menu.style.top]).toEqual(['40px', '80px']);
  });

  it('closes the first menu when a second one opens', () => {
    const opened = vi.fn();
    document.addEventListener(MENU_OPEN_EVENT, opened);
    render(
      <>
        <Row name="a" actions={actions()} />
        <Row name="b" actions={actions()} />
      </>,
    );
    fireEvent.contextMenu(screen.getByTestId('row-a'), { clientX: 10, clientY: 10 });
    fireEvent.contextMenu(screen.getByTestId('row-b'), { clientX: 20, clientY: 20 });
    expect(screen.getAllByRole('menu').map((menu) => menu.getAttribute('aria-label'))).toEqual(['b actions']);
    expect(opened).toHaveBeenCalledTimes(2);
    document.removeEventListener(MENU_OPEN_EVENT, opened);
  });

  it('toggles from its trigger and returns focus to it', async () => {
    render(<Row name="a" actions={actions()} />);
    const trigger = screen.getByRole('button', { name: 'a menu' });
    await userEvent.click(trigger);
    const menu = screen.getByRole('menu');
    expect(trigger.getAttribute('aria-expanded')).toBe('true');
    expect(trigger.getAttribute('aria-controls')).toBe(menu.id);
    await userEvent.click(trigger);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(trigger.getAttribute('aria-expanded')).toBe('false');
    expect(document.activeElement).toBe(trigger);
  });

  it('moves over enabled entries with the arrows, wrapping, and closes on Escape', async () => {
    render(<Row name="a" actions={actions()} />);
    const trigger = screen.getByRole('button', { name: 'a menu' });
    await userEvent.click(trigger);
    const focused = () => document.activeElement?.textContent;
    await userEvent.keyboard('{ArrowDown}');
    expect(focused()).toBe('Copyto clipboard');
    await userEvent.keyboard('{ArrowDown}{ArrowDown}');
    expect(focused()).toBe('Rename');
    await userEvent.keyboard('{ArrowUp}');
    expect(focused()).toBe('Delete');
    await userEvent.keyboard('{Home}');
    expect(focused()).toBe('Rename');
    await userEvent.keyboard('{End}');
    expect(focused()).toBe('Delete');
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(trigger);
  });

  it('opens from the keyboard with Shift+F10', () => {
    render(<Row name="a" actions={actions()} />);
    fireEvent.keyDown(screen.getByTestId('row-a'), { key: 'F10', shiftKey: true });
    expect(screen.getByRole('menu')).toBeTruthy();
  });

  it('runs an enabled entry after closing, and ignores a disabled one', async () => {
    const select = vi.fn();
    render(<Row name="a" actions={actions(select)} />);
    await userEvent.click(screen.getByRole('button', { name: 'a menu' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Pin' }));
    expect(select).not.toHaveBeenCalled();
    expect(screen.getByRole('menu')).toBeTruthy();
    await userEvent.click(screen.getByRole('menuitem', { name: 'Rename' }));
    expect(select).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it.each([
    ['a press outside', () => fireEvent.pointerDown(document.body)],
    ['a window resize', () => fireEvent(window, new Event('resize'))],
    ['the window losing focus', () => fireEvent(window, new Event('blur'))],
    ['a scroll outside', () => fireEvent.scroll(document)],
  ])('closes on %s', async (_name, act) => {
    render(<Row name="a" actions={actions()} />);
    await userEvent.click(screen.getByRole('button', { name: 'a menu' }));
    act();
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('marks radio entries and focuses the checked one', async () => {
    function Radio() {
      const menu = useContextMenu();
      return (
        <>
          <button type="button" {...menu.trigger}>
            open
          </button>
          <ContextMenu
            menu={menu}
            label="choices"
            actions={[
              { id: 'x', label: 'X', checked: false, select: () => undefined },
              { id: 'y', label: 'Y', checked: true, select: () => undefined },
            ]}
          />
        </>
      );
    }
    render(<Radio />);
    await userEvent.click(screen.getByRole('button', { name: 'open' }));
    expect(document.activeElement).toBe(screen.getByRole('menuitemradio', { name: 'Y' }));
    expect(screen.getByRole('menuitemradio', { name: 'X' }).getAttribute('aria-checked')).toBe('false');
  });
});
