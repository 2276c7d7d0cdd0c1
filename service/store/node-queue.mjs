// This device's execution queue: every run of a local task holds an entry. Entries wait while the
// queue is paused or held by the owner, are admitted when they start and are removed once their
// task has finished. An entry's `blockReason` is a wait reason code ("queue_paused", "held", ...)
// or null; `endReason` is {code, message?}, absent until the entry ends.
import { randomUUID } from 'node:crypto';

export const QUEUE_ACTIONS = ['up', 'down', 'hold', 'resume', 'cancel', 'reject'];

export class QueueError extends Error {
  constructor(status, textKey) {
    super(textKey);
    this.status = status;
    this.textKey = textKey;
  }
}

export class NodeQueue {
  /**
   * @param {() => { version: number, paused: boolean, entries: object[] }} stateOf the stored queue
   * @param {() => string} now
   */
  constructor(stateOf, now) {
    this.stateOf = stateOf;
    this.now = now;
  }

  get state() {
    return this.stateOf();
  }

  snapshot() {
    return this.state;
  }

  #waitReason() {
    return this.state.paused ? 'queue_paused' : null;
  }

  #changed(entry) {
    this.state.version += 1;
    if (entry) {
      entry.version += 1;
      entry.updatedAt = this.now();
    }
    this.#renumber();
  }

  #renumber() {
    let position = 1;
    for (const entry of this.state.entries) {
      entry.position = entry.state === 'waiting' ? position++ : null;
    }
  }

  entryOfTask(taskID) {
    return this.state.entries.find((entry) => entry.localTaskID === taskID && entry.state !== 'ended');
  }

  /** Adds a run of a local task; it is admitted at once unless the queue is paused. */
  enqueue(source, localTaskID) {
    const entry = {
      id: randomUUID(), version: 1, state: this.state.paused ? 'waiting' : 'admitted', position: null,
      blockReason: this.#waitReason(), source, localTaskID, updatedAt: this.now(),
    };
    this.state.entries.push(entry);
    this.#changed();
    return entry;
  }

  finish(taskID) {
    const before = this.state.entries.length;
    this.state.entries = this.state.entries.filter((entry) => entry.localTaskID !== taskID);
    if (this.state.entries.length !== before) this.#changed();
  }

  /** Entries that may start now, in queue order, admitted by this call. */
  admitWaiting() {
    if (this.state.paused) return [];
    const admitted = this.state.entries.filter((entry) => entry.state === 'waiting');
    for (const entry of admitted) {
      entry.state = 'admitted';
      entry.blockReason = null;
      entry.version += 1;
      entry.updatedAt = this.now();
    }
    if (admitted.length > 0) this.#changed();
    return admitted;
  }

  setPaused(paused, expectedVersion) {
    if (expectedVersion !== this.state.version) throw new QueueError(409, 'queueChanged');
    if (this.state.paused === paused) return;
    this.state.paused = paused;
    for (const entry of this.state.entries) {
      if (entry.state === 'waiting') entry.blockReason = this.#waitReason();
    }
    this.#changed();
  }

  control(entryID, { action, expectedVersion, expectedQueueVersion, reason }) {
    if (!QUEUE_ACTIONS.includes(action)) throw new QueueError(400, 'queueActionInvalid');
    const entries = this.state.entries;
    const index = entries.findIndex((entry) => entry.id === entryID);
    if (index < 0) throw new QueueError(404, 'queueEntryMissing');
    const entry = entries[index];
    if (expectedQueueVersion !== this.state.version || expectedVersion !== entry.version) {
      throw new QueueError(409, 'queueChanged');
    }
    const notStarted = entry.state === 'waiting' || entry.state === 'held';
    if (!notStarted) throw new QueueError(409, 'queueEntryStarted');
    switch (action) {
      case 'up':
      case 'down': {
        const target = action === 'up' ? index - 1 : index + 1;
        if (target < 0 || target >= entries.length) return entry;
        [entries[index], entries[target]] = [entries[target], entries[index]];
        break;
      }
      case 'hold':
        entry.state = 'held';
        entry.blockReason = 'held';
        break;
      case 'resume':
        entry.state = 'waiting';
        entry.blockReason = this.#waitReason();
        break;
      case 'cancel':
        if (entry.source.kind !== 'local') throw new QueueError(400, 'queueActionInvalid');
        entry.state = 'ended';
        entry.endReason = { code: 'stopped' };
        break;
      case 'reject':
        if (entry.source.kind !== 'remote' || typeof reason !== 'string' || reason.trim() === '' || reason.length > 500) {
          throw new QueueError(400, 'queueActionInvalid');
        }
        entry.state = 'ended';
        // The owner's own words, shown as typed to whoever sent the work.
        entry.endReason = { code: 'rejected', message: reason.trim() };
        break;
      default:
        break;
    }
    this.#changed(entry);
    return entry;
  }
}
