import { beforeAll } from 'vitest';

import { prefetchLazyViews } from '../lazy-view';

// jsdom has no modal dialogs; this gives <dialog> the part of the platform behaviour the page
// relies on: showModal/close toggle "open", and Escape on an open modal fires a cancelable
// "cancel" that closes it unless prevented.
const proto = (typeof window === 'undefined' ? undefined : window.HTMLDialogElement?.prototype) as (HTMLDialogElement & { __patched?: boolean }) | undefined;
if (proto && typeof proto.showModal !== 'function') {
  const modals = new Set<HTMLDialogElement>();
  proto.show = function show(this: HTMLDialogElement) {
    this.setAttribute('open', '');
  };
  proto.showModal = function showModal(this: HTMLDialogElement) {
    if (!this.isConnected) throw new DOMException('not connected', 'InvalidStateError');
    this.setAttribute('open', '');
    modals.add(this);
  };
  proto.close = function close(this: HTMLDialogElement, value?: string) {
    if (!this.hasAttribute('open')) return;
    this.removeAttribute('open');
    modals.delete(this);
    if (value !== undefined) this.returnValue = value;
    this.dispatchEvent(new Event('close'));
  };
  Object.defineProperty(proto, 'open', {
    configurable: true,
    get(this: HTMLDialogElement) {
      return this.hasAttribute('open');
    },
  });
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || event.defaultPrevented) return;
    const top = [...modals].at(-1);
    if (!top) return;
    if (top.dispatchEvent(new Event('cancel', { cancelable: true }))) top.close();
  });
}

// The views the page loads on demand are here before each file's tests, as after the page's idle
// prefetch, so a test draws them at once; the loading itself is tested with views of its own.
beforeAll(() => prefetchLazyViews());
