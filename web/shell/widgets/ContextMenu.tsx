import { Check } from 'lucide-react';
import {
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type MouseEvent as ReactMouseEvent,
  type ReactNode,
} from 'react';
import { createPortal } from 'react-dom';

// Every floating menu and picker announces itself with this event; the others close on it, so
// only one is ever open.
export const MENU_OPEN_EVENT = 'tarnwey-menu-open';
export const MENU_VIEWPORT_MARGIN = 8;

export interface ContextMenuAction {
  id: string;
  label: string;
  icon?: ReactNode;
  hint?: string;
  disabled?: boolean;
  danger?: boolean;
  checked?: boolean;
  select: () => void;
}

export interface MenuAnchor {
  target: HTMLElement;
  x: number;
  y: number;
}

export interface ContextMenuHandle {
  anchor: MenuAnchor | null;
  id: string;
  close: (returnFocus?: boolean) => void;
  context: (event: ReactMouseEvent<HTMLElement>) => void;
  keyboard: (event: ReactKeyboardEvent<HTMLElement>) => void;
  trigger: {
    'aria-haspopup': 'menu';
    'aria-expanded': boolean;
    'aria-controls': string | undefined;
    title: string | undefined;
    onClick: (event: ReactMouseEvent<HTMLElement>) => void;
  };
}

export function announceMenuOpen(): void {
  document.dispatchEvent(new Event(MENU_OPEN_EVENT));
}

function firstEnabledControl(row: HTMLElement): HTMLElement {
  const control = row.querySelector<HTMLElement>('button:not(:disabled), a[href]');
  return control ?? row;
}

/** `tip` is the trigger's tooltip. It stays while the menu is open: the desktop shell holds a
 *  pressed element's tooltip back until the pointer moves on to another, so none comes up over the
 *  menu the press opened. */
export function useContextMenu(tip?: string): ContextMenuHandle {
  const [anchor, setAnchor] = useState<MenuAnchor | null>(null);
  const id = useId();
  const anchorRef = useRef(anchor);
  anchorRef.current = anchor;

  const openAt = useCallback((target: HTMLElement, x?: number, y?: number) => {
    announceMenuOpen();
    const box = target.getBoundingClientRect();
    setAnchor({ target, x: x || box.left, y: y || box.bottom });
  }, []);

  const close = useCallback((returnFocus = false) => {
    const target = anchorRef.current?.target;
    if (returnFocus && target?.isConnected) target.focus({ preventScroll: true });
    setAnchor(null);
  }, []);

  const context = useCallback(
    (event: ReactMouseEvent<HTMLElement>) => {
      event.preventDefault();
      event.stopPropagation();
      // A coordinate of 0 comes from keyboard-made context events: place the menu at the control.
      openAt(firstEnabledControl(event.currentTarget), event.clientX || undefined, event.clientY || undefined);
    },
    [openAt],
  );

  const keyboard = useCallback(
    (event: ReactKeyboardEvent<HTMLElement>) => {
      if (event.nativeEvent.isComposing || event.keyCode === 229) return;
      if (event.key === 'ContextMenu' || (event.shiftKey && event.key === 'F10')) {
        event.preventDefault();
        event.stopPropagation();
        openAt(event.currentTarget);
      }
    },
    [openAt],
  );

  const onTriggerClick = useCallback(
    (event: ReactMouseEvent<HTMLElement>) => {
      event.stopPropagation();
      if (anchorRef.current) close(true);
      else openAt(event.currentTarget);
    },
    [close, openAt],
  );

  return {
    anchor,
    id,
    close,
    context,
    keyboard,
    trigger: {
      'aria-haspopup': 'menu',
      'aria-expanded': anchor !== null,
      'aria-controls': anchor ? id : undefined,
      title: tip,
      onClick: onTriggerClick,
    },
  };
}

export interface ContextMenuProps {
  menu: ContextMenuHandle;
  label: string;
  actions: readonly ContextMenuAction[];
}

export function clampMenuPosition(
  position: { x: number; y: number },
  size: { width: number; height: number },
  viewport: { width: number; height: number },
): { left: number; top: number } {
  const m = MENU_VIEWPORT_MARGIN;
  return {
    left: Math.max(m, Math.min(position.x, viewport.width - size.width - m)),
    top: Math.max(m, Math.min(position.y, viewport.height - size.height - m)),
  };
}

function enabledEntries(menu: HTMLElement): HTMLElement[] {
  return [...menu.querySelectorAll<HTMLElement>('[role^="menuitem"]')].filter(
    (entry) => entry.getAttribute('aria-disabled') !== 'true',
  );
}

export function ContextMenu({ menu, label, actions }: ContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  const { anchor, close } = menu;

  useLayoutEffect(() => {
    const element = ref.current;
    if (!anchor || !element) return;
    const box = element.getBoundingClientRect();
    const { left, top } = clampMenuPosition(
      anchor,
      { width: box.width, height: box.height },
      { width: window.innerWidth, height: window.innerHeight },
    );
    element.style.left = `${left}px`;
    element.style.top = `${top}px`;
    const focusTarget =
      element.querySelector<HTMLElement>('[aria-checked="true"]') ?? enabledEntries(element)[0] ?? element;
    focusTarget.focus({ preventScroll: true });
  }, [anchor]);

  useEffect(() => {
    if (!anchor) return;
    const element = ref.current;
    const outside = (node: EventTarget | null) => !(node instanceof Node && element?.contains(node));
    const dismiss = () => close(false);
    const onTarget = (node: EventTarget | null) => node instanceof Node && anchor.target.contains(node);
    const onPointerDown = (event: PointerEvent | MouseEvent) => {
      const node = event.target;
      if (!outside(node)) return;
      // The trigger toggles the menu itself; closing here first would reopen it at once.
      if (onTarget(node)) return;
      dismiss();
    };
    const onFocusIn = (event: FocusEvent) => {
      // A press on the trigger focuses it before its click toggles the menu.
      if (outside(event.target) && !onTarget(event.target)) dismiss();
    };
    const onScroll = (event: Event) => {
      if (outside(event.target)) dismiss();
    };
    document.addEventListener('pointerdown', onPointerDown, true);
    document.addEventListener('focusin', onFocusIn);
    document.addEventListener('scroll', onScroll, true);
    document.addEventListener(MENU_OPEN_EVENT, dismiss);
    window.addEventListener('resize', dismiss);
    window.addEventListener('blur', dismiss);
    return () => {
      document.removeEventListener('pointerdown', onPointerDown, true);
      document.removeEventListener('focusin', onFocusIn);
      document.removeEventListener('scroll', onScroll, true);
      document.removeEventListener(MENU_OPEN_EVENT, dismiss);
      window.removeEventListener('resize', dismiss);
      window.removeEventListener('blur', dismiss);
    };
  }, [anchor, close]);

  if (!anchor) return null;

  const onKeyDown = (event: ReactKeyboardEvent<HTMLDivElement>) => {
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    const element = ref.current;
    if (!element) return;
    const entries = enabledEntries(element);
    const index = entries.indexOf(document.activeElement as HTMLElement);
    const focusAt = (next: number) => entries[(next + entries.length) % entries.length]?.focus({ preventScroll: true });
    switch (event.key) {
      case 'ArrowDown':
        event.preventDefault();
        focusAt(index + 1);
        break;
      case 'ArrowUp':
        event.preventDefault();
        focusAt(index < 0 ? -1 : index - 1);
        break;
      case 'Home':
        event.preventDefault();
        focusAt(0);
        break;
      case 'End':
        event.preventDefault();
        focusAt(-1);
        break;
      case 'Escape':
        event.preventDefault();
        event.stopPropagation();
        close(true);
        break;
      case 'Tab':
        event.preventDefault();
        close(true);
        break;
    }
  };

  const graphite = anchor.target.closest('.history-graphite') !== null;

  return createPortal(
    <div
      ref={ref}
      id={menu.id}
      role="menu"
      aria-label={label}
      tabIndex={-1}
      className={graphite ? 'context-menu history-graphite' : 'context-menu'}
      style={{ left: anchor.x, top: anchor.y }}
      onKeyDown={onKeyDown}
      onContextMenu={(event) => event.preventDefault()}
    >
      {actions.map((action) => {
        const radio = action.checked !== undefined;
        return (
          <button
            key={action.id}
            type="button"
            tabIndex={-1}
            role={radio ? 'menuitemradio' : 'menuitem'}
            aria-checked={radio ? action.checked : undefined}
            aria-disabled={action.disabled ?? false}
            className={action.danger ? 'danger' : undefined}
            title={action.hint}
            onClick={() => {
              if (action.disabled) return;
              close(true);
              action.select();
            }}
          >
            {action.icon}
            <span>
              {action.label}
              {action.hint && <small>{action.hint}</small>}
            </span>
            {action.checked && <Check size={15} className="context-menu-check" aria-hidden="true" />}
          </button>
        );
      })}
    </div>,
    // Inside a modal dialog everything outside it is inert, so the menu joins the dialog.
    anchor.target.closest('dialog[open]') ?? document.body,
  );
}
