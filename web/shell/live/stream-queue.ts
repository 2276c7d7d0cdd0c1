// The "task-stream" events read since the page last took them, ready to hand over as one update.
// Each event carries its message whole, so for each message only the newest version counts: it
// takes the place of the versions before it, in the place where the message first came (where the
// page would have added it), and a version no newer than one already handed over is dropped. The
// page applying the taken events in order gets what it would have got from every event one by one.
import { keepNewest } from './newest-kept';
import type { TaskStreamEvent } from './task-stream';

/** How many messages the queue remembers the last handed-over version of. */
export const VERSIONS_REMEMBERED = 4_096;

const versionOf = (event: TaskStreamEvent) => event.message.streamVersion ?? 0;

/** One message of one run of one task. */
export function streamKey(event: TaskStreamEvent): string {
  return JSON.stringify([event.taskID, event.sessionID, event.runAfter, event.message.id]);
}

export interface StreamQueue {
  push(event: TaskStreamEvent): void;
  readonly size: number;
  /** The waiting events, each message's newest, in the order their messages first came; empties the queue. */
  take(): { key: string; event: TaskStreamEvent }[];
}

export function createStreamQueue(remembered = VERSIONS_REMEMBERED): StreamQueue {
  const waiting = new Map<string, TaskStreamEvent>();
  // The version of each message last handed over; the one handed over longest ago goes first.
  const handedOver = new Map<string, number>();
  return {
    push(event) {
      const key = streamKey(event);
      const version = versionOf(event);
      const given = handedOver.get(key);
      if (given !== undefined && given >= version) return;
      const known = waiting.get(key);
      // A message keeps its place in the queue when a newer version replaces it.
      if (known === undefined || versionOf(known) < version) waiting.set(key, event);
    },
    get size() {
      return waiting.size;
    },
    take() {
      const taken = [...waiting].map(([key, event]) => ({ key, event }));
      waiting.clear();
      for (const { key, event } of taken) {
        keepNewest(handedOver, key, versionOf(event), remembered);
      }
      return taken;
    },
  };
}
