// The views' side of the streamed messages (live-messages.ts): a view that shows a task's messages
// reads them through these hooks, so a delta renders that view and not the workspace around it.
import { createContext, useCallback, useContext, useRef, useSyncExternalStore } from 'react';

import type { Task, TaskMessage } from '../../records/task';
import { createLiveMessages, type LiveMessages } from './live-messages';

// Without a provider nothing is streamed: the views show the snapshot as it is.
const LiveMessagesContext = createContext<LiveMessages>(createLiveMessages());

export const LiveMessagesProvider = LiveMessagesContext.Provider;

export function useLiveMessages(): LiveMessages {
  return useContext(LiveMessagesContext);
}

const unsubscribed = () => undefined;

function useTaskSubscription(taskIDs: readonly string[]): (listener: () => void) => () => void {
  const live = useLiveMessages();
  const key = taskIDs.join('\n');
  return useCallback(
    (listener: () => void) => {
      if (key === '') return unsubscribed;
      const stops = key.split('\n').map((taskID) => live.subscribe(taskID, listener));
      return () => {
        for (const stop of stops) stop();
      };
    },
    [live, key],
  );
}

/**
 * What `read` gives from the streamed messages, re-read after each delta of the tasks named; the
 * caller renders again only when it differs (`equal`) from what it gave before.
 */
export function useLiveRead<T>(taskIDs: readonly string[], read: (live: LiveMessages) => T, equal: (a: T, b: T) => boolean): T {
  const live = useLiveMessages();
  const subscribe = useTaskSubscription(taskIDs);
  const last = useRef<{ value: T } | null>(null);
  const snapshot = () => {
    const value = read(live);
    const known = last.current;
    if (known !== null && (Object.is(known.value, value) || equal(known.value, value))) return known.value;
    last.current = { value };
    return value;
  };
  return useSyncExternalStore(subscribe, snapshot);
}

const oneTask = (task: Task | undefined) => (task ? [task.id] : []);

/** The task with its newer streamed messages; renders the caller at each of its deltas. */
export function useLiveTask(task: Task | undefined): Task | undefined {
  return useLiveRead(oneTask(task), (live) => (task ? live.task(task) : undefined), Object.is);
}

// The messages of a laid-over task by id, worked out once per task object.
const byID = new WeakMap<Task, Map<string, TaskMessage>>();

function messageOf(task: Task, messageID: string): TaskMessage | undefined {
  let index = byID.get(task);
  if (index === undefined) {
    index = new Map(task.messages.map((message) => [message.id, message]));
    byID.set(task, index);
  }
  return index.get(messageID);
}

/** One message of the task, newest version; renders the caller only when that message changes. */
export function useLiveMessage(task: Task, messageID: string): TaskMessage | undefined {
  return useLiveRead([task.id], (live) => messageOf(live.task(task), messageID), Object.is);
}

/** What `select` reads off the task with its streamed messages; renders the caller only when it changes. */
export function useLiveTaskSelection<T>(task: Task | undefined, select: (task: Task | undefined) => T, equal: (a: T, b: T) => boolean): T {
  return useLiveRead(oneTask(task), (live) => select(task ? live.task(task) : undefined), equal);
}

/** Two lists of the same items in the same order. */
export function sameItems<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((item, index) => Object.is(item, b[index]));
}
