// Labels of task states and approval modes. Each read looks the text up again, so a label always
// follows the current language.

import { t } from '../../shell/messages';
import { ownValue } from '../../shell/own-key';

/** A table whose entries look their text up with `t` each time they are read. */
export function lookedUpOnRead<K extends string>(keys: Record<K, string>): Readonly<Record<K, string>> {
  const labels = {} as Record<K, string>;
  for (const [name, key] of Object.entries(keys) as [K, string][]) {
    Object.defineProperty(labels, name, { get: () => t(key), enumerable: true });
  }
  return Object.freeze(labels);
}

export const taskStateLabels = lookedUpOnRead({
  open: '待接受',
  ready: '待执行',
  running: '执行中',
  waiting_approval: '待审批',
  waiting_input: '待补充',
  stopping: '正在停止',
  stopped: '已停止',
  interrupted: '执行中断',
  failed: '执行失败',
  review: '已完成',
  accepted: '已完成',
});

export type LabelledTaskState = keyof typeof taskStateLabels;

/** The label of a task state, or undefined for a state the page does not know. */
export function taskStateLabel(state: string): string | undefined {
  return ownValue<string>(taskStateLabels, state);
}

/** In this order they are also the approval options of the composer. */
export const approvalModeLabels = lookedUpOnRead({
  ask: '请求批准',
  auto: '帮我批准',
  full: '允许任何操作',
});
