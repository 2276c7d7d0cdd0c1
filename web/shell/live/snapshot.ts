// How a loaded snapshot, or a loaded network part, joins the snapshot the page already shows.

import type { Bootstrap } from '../../records/bootstrap';
import type { NetworkSnapshot } from '../../records/network';
import { structuralMerge } from './structural-merge';
import { keepStreamedMessages, mergeTaskStream, type TaskStreamEvent } from './task-stream';

export function applyLoadedSnapshot(current: Bootstrap | null, loaded: Bootstrap): Bootstrap {
  if (current === null || current.user.id !== loaded.user.id) return loaded;
  const currentTasks = new Map(current.tasks.map((task) => [task.id, task]));
  const tasks = loaded.tasks.map((task) => {
    const known = currentTasks.get(task.id);
    return known ? keepStreamedMessages(known, task) : task;
  });
  return structuralMerge(current, { ...loaded, tasks });
}

export function applyLoadedNetwork(current: Bootstrap | null, network: NetworkSnapshot): Bootstrap | null {
  if (current === null) return null;
  return structuralMerge(current, { ...current, network });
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
