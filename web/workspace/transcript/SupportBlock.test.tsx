import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { brainTask, makeTask, remoteTask } from '../../records/test-support/records';
import type { TaskFileLinksProps } from '../mounts/mount-props';
import { WorkspaceMountsProvider } from '../mounts/mounts';
import type { ConversationItem } from '../records/conversation-items';
import { SupportBlock } from './SupportBlock';

const task = makeTask({ id: 'local-task', state: 'running', runAfter: 3, inputFiles: [{ id: 'in-1', name: 'brief.md' }] });
const remote = remoteTask({ id: 'remote-task' });
const brain = brainTask({
  id: 'brain-task',
  status: 'running',
  executions: [{ executionID: 'e2', attempt: 2, workerNodeID: 'W'.repeat(32), status: 'running' }],
});
const base = { title: 'T', description: '', createdAt: '', updatedAt: '', sourceNodeID: null, incoming: false, attempts: [] };

function draw(item: ConversationItem) {
  const shown: TaskFileLinksProps[] = [];
  render(
    <WorkspaceMountsProvider
      value={{
        TaskFileLinks: (props) => {
          shown.push(props);
          return <section aria-label="任务文件" />;
        },
      }}
    >
      <SupportBlock item={item} nodeName={(id) => (id === 'W'.repeat(32) ? 'Studio' : id)} projects={[]} activities={[]} />
    </WorkspaceMountsProvider>,
  );
  return shown;
}

describe("the support block of a conversation that is not a workflow", () => {
  it.each([
    ['a local task', { ...base, key: 'local:local-task', localTask: task }, 'local', 'local-task'],
    ['a task sent to another device', { ...base, key: 'remote:remote-task', remote, localTask: task }, 'remote', 'remote-task'],
    ['a Brain task', { ...base, key: 'brain:brain-task', brainTask: brain, remote }, 'brain', 'brain-task'],
  ] as const)('lists the files of %s, inputs and results alike', (_name, item, scope, taskID) => {
    const shown = draw(item as ConversationItem);
    expect(screen.getByRole('region', { name: '任务文件' })).toBeTruthy();
    expect(shown.at(-1)).toMatchObject({ scope, taskID });
    expect(shown.at(-1)?.resultsOnly).toBeFalsy();
    expect(shown.at(-1)?.inputsOnly).toBeFalsy();
  });

  it("names a Brain execution by its attempt, its worker and its state", () => {
    draw({ ...base, key: 'brain:brain-task', brainTask: brain } as ConversationItem);
    expect(document.querySelector('.brain-execution span')?.textContent).toBe('第2次 · Studio · 执行中');
  });
});

describe("a changed file's path from another device", () => {
  it('shows its reordering character as a code', () => {
    draw({ ...base, key: 'remote:remote-task', remote: { ...remote, remoteArtifacts: [{ file: 'invoice\u202Efdp.exe', additions: 1, deletions: 0, patch: '' }] } } as ConversationItem);
    const text = document.querySelector('.artifact summary')!.textContent!;
    expect(text).not.toContain('\u202E');
    expect(text).toContain('invoice<U+202E>fdp.exe');
  });
});
