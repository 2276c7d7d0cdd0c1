// The support block of a task's conversation draws the very file list the application mounts: the
// results and the inputs of its route, each with its actions.
import { cleanup, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { resetTaskFileTransfers } from '../files/task-file-transfers';
import { WorkspaceMountsProvider } from '../workspace/mounts/mounts';
import { localItem } from '../workspace/records/test-support/records';
import { SupportBlock } from '../workspace/transcript/SupportBlock';
import { subsystemMounts } from './subsystem-mounts';
import { fakeService, ok } from './test-support/fake-service';

afterEach(() => {
  cleanup();
  resetTaskFileTransfers();
  vi.unstubAllGlobals();
});

describe("a task's conversation", () => {
  it('lists the files of its task, its results and its inputs, each with its menu', async () => {
    const item = localItem({ id: 'task-1', state: 'review', inputFiles: [{ id: 'in-1', name: 'brief.md' }] });
    const service = fakeService({
      'GET /api/task-files/local/task-1': [
        ok({
          inputs: [{ id: 'in-1', name: 'brief.md', bytes: 120, state: 'local' }],
          results: [{ id: 'out-1', name: 'report.pdf', bytes: 2048, state: 'local' }],
          canSave: true,
          canPublish: false,
          canRetry: false,
        }),
      ],
    });
    vi.stubGlobal('fetch', service.fetch);
    render(
      <WorkspaceMountsProvider value={subsystemMounts}>
        <SupportBlock item={item} nodeName={(id) => id} projects={[]} activities={[]} />
      </WorkspaceMountsProvider>,
    );
    const files = await screen.findByRole('region', { name: '任务文件' });
    expect(await within(files).findByRole('button', { name: '文件操作：report.pdf' })).toBeTruthy();
    const inputs = files.querySelector<HTMLElement>('.task-file-inputs')!;
    expect(inputs.querySelector('summary')?.textContent).toBe('输入附件 1');
    expect(within(inputs).getByRole('button', { name: '文件操作：brief.md', hidden: true })).toBeTruthy();
    expect(service.count('GET', '/api/task-files/local/task-1')).toBe(1);
  });
});
