import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, vi } from 'vitest';

import { resetBridgeForTests, setBridgeForTests } from '../../shell/bridge';
import { fakeBridge } from '../../shell/test-support/fake-bridge';
import { KnowledgeLibrary } from './KnowledgeLibrary';
import { catalog, entry, fakeService, type Route } from './test-support/fake-knowledge';

const BRAIN_X = { id: 'bbbbbbbb-0000-4000-8000-00000000000x', name: 'X', online: true };
const BRAIN_Y = { id: 'bbbbbbbb-0000-4000-8000-00000000000y', name: 'Y', online: false };

afterEach(() => {
  cleanup();
  resetBridgeForTests();
  vi.unstubAllGlobals();
});

async function open(routes: Record<string, Route>) {
  const service = fakeService(routes);
  render(<KnowledgeLibrary projects={[{ id: 'p1', name: 'web', directory: '/srv/web' }]} />);
  await act(async () => undefined);
  return service;
}

const dialog = () => screen.getByRole('dialog');
const escape = () => fireEvent.keyDown(document, { key: 'Escape' });

describe('adding a Skill', () => {
  test('in a browser there is no folder picker, and a blank path cannot be added', async () => {
    await open({ 'GET /knowledge': () => ({ body: catalog([]) }) });
    fireEvent.click(screen.getByRole('button', { name: '添加 Skill' }));
    expect(within(dialog()).queryByRole('button', { name: '选择文件夹' })).toBeNull();
    const add = within(dialog()).getByRole('button', { name: '添加' });
    fireEvent.change(within(dialog()).getByRole('textbox', { name: /^Skill 文件夹/ }), { target: { value: '   ' } });
    expect(add).toHaveProperty('disabled', true);
  });

  test('in the desktop window the picker fills the field; a cancelled pick leaves it', async () => {
    const answers: (string | null)[] = ['/home/me/skills/deploy', null];
    const { bridge } = fakeBridge({ choose_project_directory: () => answers.shift() ?? null });
    setBridgeForTests(bridge);
    const service = await open({
      'GET /knowledge': () => ({ body: catalog([]) }),
      'POST /knowledge/skills/register': () => ({ body: {} }),
    });
    fireEvent.click(screen.getByRole('button', { name: '添加 Skill' }));
    const field = within(dialog()).getByRole('textbox', { name: /^Skill 文件夹/ }) as HTMLInputElement;
    for (let pick = 0; pick < 2; pick += 1) {
      await act(async () => fireEvent.click(within(dialog()).getByRole('button', { name: '选择文件夹' })));
      expect(field.value).toBe('/home/me/skills/deploy');
    }
    fireEvent.change(within(dialog()).getByRole('combobox', { name: '本机适用范围' }), { target: { value: 'p1' } });
    await act(async () => fireEvent.click(within(dialog()).getByRole('button', { name: '添加' })));
    expect(service.bodies('POST', '/knowledge/skills/register')).toEqual([{ directory: '/home/me/skills/deploy', projectID: 'p1' }]);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByText('Skill 已添加，当前仅本机可见。').getAttribute('role')).toBe('status');
    expect(service.count('GET', '/knowledge')).toBe(2);
  });
});

describe('sharing', () => {
  test('a bulk share presets the Brains all entries share; confirming none makes them all private', async () => {
    const three = [
      entry({ name: 'a', category: 'Ops', sharedBrains: [BRAIN_X.id] }),
      entry({ name: 'b', category: 'Ops/Deploy', sharedBrains: [BRAIN_X.id, BRAIN_Y.id] }),
      entry({ name: 'c', category: 'Ops' }),
      entry({ name: 'elsewhere', category: 'Other' }),
    ];
    const service = await open({
      'GET /knowledge': () => ({ body: catalog(three, { brains: [BRAIN_X, BRAIN_Y] }) }),
      'POST /knowledge/share-many': () => ({ body: {} }),
    });
    fireEvent.click(within(screen.getByRole('tree')).getByRole('button', { name: /^Ops3$/ }));
    fireEvent.click(screen.getByRole('button', { name: '分享此分类中的条目（3）' }));
    const share = dialog();
    expect(within(share).getAllByRole('checkbox').map((box) => (box as HTMLInputElement).checked)).toEqual([false, false]);
    expect(within(share).getByText('目标：设为仅本机私有')).toBeTruthy();
    await act(async () => fireEvent.click(within(share).getByRole('button', { name: '确认保存分享范围' })));
    expect(service.bodies('POST', '/knowledge/share-many')).toEqual([
      { entries: three.slice(0, 3).map(({ id, revision, updatedAt }) => ({ id, revision, updatedAt })), brains: [] },
    ]);
    expect(screen.getByText('分享范围已更新。').getAttribute('role')).toBe('status');
  });
});

describe('reading', () => {
  test('a truncated document shows the notice instead of the body and still lists its files', async () => {
    const skill = entry({ kind: 'skill', name: 'deploy' });
    await open({
      'GET /knowledge': () => ({ body: catalog([skill]) }),
      'POST /knowledge/read': () => ({
        body: { entry: skill, body: 'SECRET BODY', truncated: true, files: [{ path: 'scripts/run.sh', bytes: 42 }, { path: 'scripts/run\u2800\u2800.sh\u{E0041}', bytes: 7 }] },
      }),
    });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'deploy' })));
    const reader = dialog();
    expect(within(reader).getByText('正文过长，请通过任务按需加载文件。')).toBeTruthy();
    expect(within(reader).queryByText('SECRET BODY')).toBeNull();
    expect(within(reader).getByText('scripts/run.sh').closest('li')?.textContent).toBe('scripts/run.sh · 42 B');
    // A path from another device shows the characters that would draw as blank.
    expect(within(reader).getByText('scripts/run<U+2800><U+2800>.sh<U+E0041>').closest('li')?.textContent).toBe('scripts/run<U+2800><U+2800>.sh<U+E0041> · 7 B');
  });
});

describe('editing', () => {
  test('a memory edited over a changed revision keeps the input and says why', async () => {
    const memory = entry({ name: 'notes', category: 'Wiki' });
    const service = await open({
      'GET /knowledge': () => ({ body: catalog([memory]) }),
      [`GET /knowledge/memory/${memory.id}`]: () => ({
        body: { id: memory.id, revision: memory.revision, name: 'notes', description: '', category: 'Wiki', body: 'old', projectID: null },
      }),
      'POST /knowledge/memory': () => ({ status: 409, body: { error: 'knowledge_revision_conflict' } }),
    });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '编辑记忆' })));
    const body = within(dialog()).getByRole('textbox', { name: /^记忆正文/ });
    fireEvent.change(body, { target: { value: '  new body  ' } });
    await act(async () => fireEvent.click(within(dialog()).getByRole('button', { name: '保存' })));
    expect(within(dialog()).getByRole('alert').textContent).toBe('内容已更新，请重新打开并核对后再操作。运行中的任务保留原版本。');
    expect((body as HTMLTextAreaElement).value).toBe('  new body  ');
    expect(service.bodies('POST', '/knowledge/memory')).toEqual([
      { id: memory.id, expectedRevision: memory.revision, name: 'notes', description: '', category: 'Wiki', body: '  new body  ', projectID: null },
    ]);
  });

  test('while saving the dialog refuses its own close; the reader closes at any time', async () => {
    let finish: (value: { body: unknown }) => void = () => undefined;
    const skill = entry({ kind: 'skill', name: 'deploy' });
    await open({
      'GET /knowledge': () => ({ body: catalog([skill]) }),
      'POST /knowledge/memory': () => new Promise((resolve) => { finish = resolve; }),
      'POST /knowledge/read': () => ({ body: { entry: skill, body: 'text', truncated: false, files: [] } }),
    });
    fireEvent.click(screen.getByRole('button', { name: '新建记忆' }));
    fireEvent.change(within(dialog()).getByRole('textbox', { name: /^名称/ }), { target: { value: 'n' } });
    fireEvent.change(within(dialog()).getByRole('textbox', { name: /^分类路径/ }), { target: { value: 'Wiki' } });
    fireEvent.change(within(dialog()).getByRole('textbox', { name: /^记忆正文/ }), { target: { value: 'b' } });
    fireEvent.submit(within(dialog()).getByRole('button', { name: '保存' }).closest('form')!);
    escape();
    fireEvent.click(within(dialog()).getByRole('button', { name: '关闭' }));
    expect(screen.getByRole('dialog', { name: '新建记忆' })).toBeTruthy();
    expect(within(dialog()).getByRole('button', { name: '取消' })).toHaveProperty('disabled', true);
    await act(async () => finish({ body: entry() }));
    expect(screen.queryByRole('dialog')).toBeNull();

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'deploy' })));
    escape();
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('instructions', () => {
  test('saving shows its notice and does not reload the catalogue', async () => {
    const service = await open({
      'GET /knowledge': () => ({ body: catalog([]) }),
      'POST /knowledge/rules/read': (body) => ({ body: { body: 'old', revision: 'r'.repeat(64), path: body?.projectID ? '/srv/web/AGENTS.md' : '/data/AGENTS.md' } }),
      'POST /knowledge/rules/save': () => ({ body: {} }),
    });
    fireEvent.click(screen.getByRole('tab', { name: '本机与目录说明' }));
    const rows = screen.getAllByRole('button', { name: '编辑说明' });
    rows[1]!.focus();
    await act(async () => fireEvent.click(rows[1]!));
    expect(screen.getByRole('dialog', { name: '编辑说明' }).textContent).toContain('/srv/web/AGENTS.md');
    fireEvent.change(within(dialog()).getByRole('textbox', { name: '说明内容' }), { target: { value: 'Use pnpm.' } });
    await act(async () => fireEvent.click(within(dialog()).getByRole('button', { name: '保存' })));
    expect(service.bodies('POST', '/knowledge/rules/save')).toEqual([{ projectID: 'p1', body: 'Use pnpm.', revision: 'r'.repeat(64) }]);
    expect(screen.getByText('说明已保存，后续任务开始时生效。').getAttribute('role')).toBe('status');
    expect(service.count('GET', '/knowledge')).toBe(1);
    expect(document.activeElement).toBe(rows[1]);
  });
});
