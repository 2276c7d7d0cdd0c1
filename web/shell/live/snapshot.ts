// How a loaded snapshot, or a loaded network part, joins the snapshot the page already shows.

import type { Bootstrap } from '../../records/bootstrap';
import type { NetworkSnapshot } from '../../records/network';
import { readNetworkSnapshot } from '../../records/network-snapshot';
import type { Task } from '../../records/task';
import { structuralMerge } from './structural-merge';
import type { LiveMessages } from './live-messages';
import { keepStreamedMessages, mergeTaskStream, type TaskStreamEvent } from './task-stream';

/**
 * The loaded snapshot joined to the one on screen. The device records are checked where they enter,
 * before any view reads them; the messages streamed since (`streamed`) are taken in where newer.
 */
export function applyLoadedSnapshot(current: Bootstrap | null, received: Bootstrap, streamed?: LiveMessages): Bootstrap {
  const network = readNetworkSnapshot(received.network);
  const loaded = network === received.network ? received : { ...received, network };
  if (current === null || current.user.id !== loaded.user.id) return loaded;
  const currentTasks = new Map(current.tasks.map((task) => [task.id, task]));
  const tasks = loaded.tasks.map((task) => {
    const known = currentTasks.get(task.id);
    const kept = known ? keepStreamedMessages(known, task) : task;
    return streamed ? streamed.task(kept) : kept;
  });
  return structuralMerge(current, { ...loaded, tasks });
}

/** Tasks merged between two pauses of a sliced merge: a slice stays well under a long task. */
export const TASKS_PER_SLICE = 100;

/**
 * The loaded snapshot with each task already merged with the shown one, a slice of tasks at a
 * time with a pause between slices, so a reload of thousands of tasks never holds the main thread
 * in one piece. Unchanged tasks come back as the shown objects, which leaves `applyLoadedSnapshot`
 * (run on the snapshot shown by then, since deltas may have arrived meanwhile) only identity checks.
 */
export async function premergeLoadedTasks(current: Bootstrap | null, loaded: Bootstrap, pause: () => Promise<void>): Promise<Bootstrap> {
  if (current === null || current.user.id !== loaded.user.id || loaded.tasks.length <= TASKS_PER_SLICE) return loaded;
  const known = new Map(current.tasks.map((task) => [task.id, task]));
  const tasks: Task[] = [];
  for (const task of loaded.tasks) {
    if (tasks.length > 0 && tasks.length % TASKS_PER_SLICE === 0) await pause();
    const shown = known.get(task.id);
    tasks.push(shown ? structuralMerge(shown, keepStreamedMessages(shown, task)) : task);
  }
  return { ...loaded, tasks };
}

/** A pause that lets the page handle input and draw, not held by timers or the frame clock. */
export function yieldToPage(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

export function applyLoadedNetwork(current: Bootstrap | null, received: NetworkSnapshot): Bootstrap | null {
  if (current === null) return null;
  return structuralMerge(current, { ...current, network: readNetworkSnapshot(received) });
}

export function applyTaskStream(current: Bootstrap | null, event: TaskStreamEvent): Bootstrap | null {
  if (current === null) return null;
  let changed = false;
  const tasks = current.tasks.map((task) => {
    const merged = mergeTaskStream(task, event);
    if (merged !== task) changed = true;
    return merged;
  });
  return changed ? { ...current, tasks } : current;
}
