// A server-sent event source the tests drive by hand.

import { vi } from 'vitest';

import type { EventSourceLike } from '../event-stream';

export class FakeEventSource implements EventSourceLike {
  static readonly CONNECTING = 0;
  static readonly OPEN = 1;
  static readonly CLOSED = 2;

  readyState = FakeEventSource.CONNECTING;
  closed = false;
  private readonly listeners = new Map<string, ((event: MessageEvent<string>) => void)[]>();

  constructor(readonly url: string) {}

  addEventListener(type: string, listener: (event: MessageEvent<string>) => void): void {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }

  close(): void {
    this.closed = true;
    this.readyState = FakeEventSource.CLOSED;
  }

  emit(type: string, data = ''): void {
    if (type !== 'error') this.readyState = FakeEventSource.OPEN;
    for (const listener of this.listeners.get(type) ?? []) listener(new MessageEvent(type, { data }));
  }

  /** The reply was an HTTP error: the browser gives the source up. */
  fail(): void {
    this.readyState = FakeEventSource.CLOSED;
    this.emit('error');
  }

  /** The connection dropped: the browser retries by itself. */
  drop(): void {
    this.readyState = FakeEventSource.CONNECTING;
    this.emit('error');
  }
}

export function fakeSources() {
  const sources: FakeEventSource[] = [];
  return {
    sources,
    createSource: (url: string) => {
      const source = new FakeEventSource(url);
      sources.push(source);
      return source;
    },
    latest: () => sources.at(-1)!,
  };
}

/** Puts the fake in place of the browser's EventSource (until `vi.unstubAllGlobals`); gives the sources made. */
export function stubEventSources(): FakeEventSource[] {
  const made: FakeEventSource[] = [];
  vi.stubGlobal(
    'EventSource',
    class extends FakeEventSource {
      constructor(url: string) {
        super(url);
        made.push(this);
      }
    },
  );
  return made;
}
