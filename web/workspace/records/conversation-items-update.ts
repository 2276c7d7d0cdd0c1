// The conversation list after a change to a few local tasks only (a streamed reply, a state
// change), without rebuilding and comparing thousands of items: the conversations of those tasks
// are built again and moved to their place in the order. Anything else (a workflow's step task, a
// task carried by a remote or Brain task, a change to the other records) answers null, and the
// caller builds the whole list.
import type { Bootstrap } from '../../records/bootstrap';
import { conversationKey } from '../../records/identifiers';
import type { Task } from '../../records/task';
import { structuralMerge } from '../../shell/live/structural-merge';
import { type ConversationItem, byConversationOrder, localTaskItem, withPreference, workflowExecutions } from './conversation-items';

/** More changed tasks than this are cheaper to rebuild whole. */
const MOST_CHANGED_TASKS = 16;

const executionsOf = new WeakMap<Bootstrap['workflows'], Set<string>>();
const carriedOf = new WeakMap<object, Set<string>>();

function cached<K extends object>(cache: WeakMap<K, Set<string>>, key: K, build: () => Set<string>): Set<string> {
  let value = cache.get(key);
  if (!value) {
    value = build();
    cache.set(key, value);
  }
  return value;
}

function changedTasks(before: readonly Task[], after: readonly Task[]): Task[] | null {
  if (before.length !== after.length) return null;
  const changed: Task[] = [];
  for (let index = 0; index < after.length; index += 1) {
    const old = before[index]!;
    const now = after[index]!;
    if (old === now) continue;
    if (old.id !== now.id || changed.length === MOST_CHANGED_TASKS) return null;
    changed.push(now);
  }
  return changed;
}

/** Where `item` goes in a list ordered by `byConversationOrder`. */
function insertionIndex(items: readonly ConversationItem[], item: ConversationItem): number {
  let low = 0;
  let high = items.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (byConversationOrder(items[middle]!, item) < 0) low = middle + 1;
    else high = middle;
  }
  return low;
}

export function updateConversationItems(items: ConversationItem[], before: Bootstrap, after: Bootstrap): ConversationItem[] | null {
  const localID = after.network.local?.id ?? null;
  if (
    before.workflows !== after.workflows ||
    before.network.remoteTasks !== after.network.remoteTasks ||
    before.network.brainTasks !== after.network.brainTasks ||
    before.conversationPreferences !== after.conversationPreferences ||
    (before.network.local?.id ?? null) !== localID
  ) {
    return null;
  }
  const changed = changedTasks(before.tasks, after.tasks);
  if (changed === null) return null;
  if (changed.length === 0) return items;

  const executions = cached(executionsOf, after.workflows, () => workflowExecutions(after.workflows));
  const remoteTasks = after.network.remoteTasks ?? [];
  const carried = cached(carriedOf, remoteTasks, () => new Set(remoteTasks.flatMap((remote) => (remote.localTaskID ? [remote.localTaskID] : []))));
  let list = items;
  for (const now of changed) {
    if (executions.has(now.id) || carried.has(now.id)) return null;
    const key = conversationKey('local', now.id);
    const index = list.findIndex((item) => item.key === key);
    if (index < 0) return null;
    const item = structuralMerge(list[index], withPreference(localTaskItem(now, localID), after.conversationPreferences));
    if (item === list[index]) continue;
    if (list === items) list = items.slice();
    list.splice(index, 1);
    list.splice(insertionIndex(list, item), 0, item);
  }
  return list;
}
