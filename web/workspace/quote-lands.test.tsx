// A passage quoted from a file preview lands in the composer in plain sight: the project files
// browser it came from closes, and the device menu opened on the earlier text closes with it.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FILE_QUOTE_EVENT, type FileQuoteDetail } from './composer/use-composer-apply';
import { type WorkspaceMounts, WorkspaceMountsProvider } from './mounts/mounts';
import { workspaceBootstrap } from './records/test-support/test-fixtures';
import { stubWorkspaceBrowser } from './records/test-support/workspace-stubs';
import { Workspace } from './Workspace';

beforeEach(() => {
  localStorage.clear();
  stubWorkspaceBrowser();
});
afterEach(() => vi.unstubAllGlobals());

describe('a quote from a file preview', () => {
  it('closes the project files browser and the device menu', async () => {
    const rail: { openProjectFiles?: () => void } = {};
    const mounts: WorkspaceMounts = {
      ProjectFilesBrowser: () => <div role="dialog" aria-label="项目文件" />,
      NodeActivityPanel: (props) => {
        rail.openProjectFiles = props.openProjectFiles;
        return null;
      },
    };
    render(
      <WorkspaceMountsProvider value={mounts}>
        <Workspace data={workspaceBootstrap(true)} refresh={async () => undefined} connected connectionError="" />
      </WorkspaceMountsProvider>,
    );
    fireEvent.click(screen.getByRole('button', { name: '选择执行 Node' }));
    expect(await screen.findByRole('dialog', { name: '选择执行 Node' })).toBeTruthy();
    act(() => rail.openProjectFiles!());
    expect(screen.getByRole('dialog', { name: '项目文件' })).toBeTruthy();

    const detail: FileQuoteDetail = { text: 'const answer = 42;' };
    act(() => void window.dispatchEvent(new CustomEvent(FILE_QUOTE_EVENT, { detail })));
    expect(detail.accepted).toBe(true);
    expect(screen.getByRole('complementary', { name: '待发送的引用' }).textContent).toContain('const answer = 42;');
    expect(screen.queryByRole('dialog', { name: '项目文件' })).toBeNull();
    expect(screen.queryByRole('dialog', { name: '选择执行 Node' })).toBeNull();
  });
});
