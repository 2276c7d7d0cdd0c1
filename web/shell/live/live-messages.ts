// The streamed messages the snapshot does not hold yet. A delta changes one message of one task;
// putting it into the snapshot would draw the whole workspace again for every delta. It is kept
// here instead, and only the views that show that task's messages subscribe to it and lay the
// newer versions over the task as the snapshot gives it (by the same rule as a merge into the
// snapshot: the same run of a live task, a newer version). A loaded snapshot takes them in, and
// what it then holds at least as new is let go.
import type { Task } from '../../records/task';
import { mergeTaskStream, type TaskStreamEvent } from './task-stream';
import { streamKey } from './stream-queue';

export interface LiveMessages {
  /** Keeps each event newer than the one held for its message, and tells the tasks' subscribers. */
  apply(events: readonly TaskStreamEvent[]): void;
  /** `task` with the newer streamed messages laid over it; `task` itself when none applies. */
  task(task: Task): Task;
  /** Calls `listener` after events for the task were applied. */
  subscribe(taskID: string, listener: () => void): () => void;
  /** Calls `listener` with the tasks that got events, after each application. */
  subscribeAll(listener: (taskIDs: ReadonlySet<string>) => void): () => void;
  /** Lets go of the events that the snapshot's tasks hold at least as new, or that no longer apply. */
  release(tasks: readonly Task[]): void;
}

interface Held {
  revision: number;
  /** By message key, in the order the messages first came. */
  events: Map<string, TaskStreamEvent>;
}

const versionOf = (event: TaskStreamEvent) => event.message.streamVersion ?? 0;

export function createLiveMessages(): LiveMessages {
  const held = new Map<string, Held>();
  const listeners = new Map<string, Set<() => void>>();
  const everyTask = new Set<(taskIDs: ReadonlySet<string>) => void>();
  // The task last laid over, per task object, while its events are unchanged.
  const laid = new WeakMap<Task, { revision: number; task: Task }>();
  // One count for every task, so a task's revision never repeats one an earlier entry had.
  let revisions = 0;

  return {
    apply(events) {
      const touched = new Set<string>();
      for (const event of events) {
        const key = streamKey(event);
        let entry = held.get(event.taskID);
        const known = entry?.events.get(key);
        if (known !== undefined && versionOf(known) >= versionOf(event)) continue;
        if (entry === undefined) {
          entry = { revision: (revisions += 1), events: new Map() };
          held.set(event.taskID, entry);
        }
        entry.events.set(key, event);
        touched.add(event.taskID);
      }
      for (const taskID of touched) held.get(taskID)!.revision = (revisions += 1);
      for (const taskID of touched) for (const listener of [...(listeners.get(taskID) ?? [])]) listener();
      if (touched.size > 0) for (const listener of [...everyTask]) listener(touched);
    },
    task(task) {
      const entry = held.get(task.id);
      if (entry === undefined) return task;
      const known = laid.get(task);
      if (known?.revision === entry.revision) return known.task;
      let result = task;
      for (const event of entry.events.values()) result = mergeTaskStream(result, event);
      laid.set(task, { revision: entry.revision, task: result });
      return result;
    },
    subscribe(taskID, listener) {
      let set = listeners.get(taskID);
      if (set === undefined) {
        set = new Set();
        listeners.set(taskID, set);
      }
      set.add(listener);
      return () => {
        set.delete(listener);
        if (set.size === 0 && listeners.get(taskID) === set) listeners.delete(taskID);
      };
    },
    subscribeAll(listener) {
      everyTask.add(listener);
      return () => everyTask.delete(listener);
    },
    release(tasks) {
      const byID = new Map(tasks.map((task) => [task.id, task]));
      for (const [taskID, entry] of held) {
        const task = byID.get(taskID);
        for (const [key, event] of entry.events) {
          // Laying the event over the task would change nothing: the snapshot has caught up, or
          // the task has left the run or the live states.
          if (task === undefined || mergeTaskStream(task, event) === task) {
            entry.events.delete(key);
            entry.revision = revisions += 1;
          }
        }
        if (entry.events.size === 0) held.delete(taskID);
      }
    },
  };
}
