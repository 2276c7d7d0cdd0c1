import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, vi } from 'vitest';

import type { KnowledgeCaptureSource } from '../../../records/knowledge';
import { catalog, entry, fakeService } from '../test-support/fake-knowledge';
import { KnowledgeCaptureDialog } from './KnowledgeCaptureDialog';

const SOURCE: KnowledgeCaptureSource = {
  conversationTitle: '发布',
  conversationID: 'c1',
  projectID: 'gone',
  projectName: 'tarnwey',
  originLabel: '会话决定',
  excerpt: '先测试，再发布。',
  noteKind: 'decision',
};

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

async function open(kind: 'memory' | 'skill', routes = {}) {
  const service = fakeService({ 'GET /knowledge': () => ({ body: catalog([entry({ category: 'Ops' }), entry({ category: 'Ops' }), entry({ category: 'A' })]) }), ...routes });
  const onSaved = vi.fn();
  const close = vi.fn();
  render(<KnowledgeCaptureDialog source={SOURCE} initialKind={kind} projects={[{ id: 'p1', name: 'web' }]} onSaved={onSaved} close={close} />);
  await act(async () => undefined);
  return { service, onSaved, close };
}

const field = (name: RegExp) =>
  within(screen.getByRole('dialog')).getByRole(String(name).startsWith('/^分类路径') ? 'combobox' : 'textbox', { name }) as HTMLInputElement;

describe('KnowledgeCaptureDialog', () => {
  test('a source project that is not listed is saved without one but still names the category', async () => {
    const saved = entry({ kind: 'memory' });
    const { service, onSaved, close } = await open('memory', { 'POST /knowledge/memory': () => ({ body: saved }) });
    expect(field(/^分类路径/).value).toBe('项目/tarnwey/决定');
    expect([...document.querySelectorAll('datalist option')].map((option) => option.getAttribute('value'))).toEqual(['A', 'Ops']);
    fireEvent.change(field(/^名称/), { target: { value: '  决定  ' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '保存为私有 Wiki' })));
    const [body] = service.bodies('POST', '/knowledge/memory');
    expect(body).toMatchObject({ name: '决定', category: '项目/tarnwey/决定', projectID: null });
    expect(onSaved).toHaveBeenCalledWith(saved);
    expect(close).toHaveBeenCalled();
  });

  test('switching the mode keeps an edited name and body and takes the new default category', async () => {
    await open('memory');
    fireEvent.change(field(/^名称/), { target: { value: 'my name' } });
    fireEvent.change(field(/^记忆正文/), { target: { value: 'my body' } });
    fireEvent.click(screen.getByRole('tab', { name: '沉淀为 Skill 模板草稿' }));
    expect(field(/^Skill 名称/).value).toBe('my name');
    expect(field(/^Skill 模板正文/).value).toBe('my body');
    expect(field(/^分类路径/).value).toBe('Skills/tarnwey');
    expect(field(/^用途摘要/).value).toBe('先测试，再发布。');
  });

  test('an unedited draft is rebuilt for the new mode', async () => {
    await open('memory');
    fireEvent.click(screen.getByRole('tab', { name: '沉淀为 Skill 模板草稿' }));
    expect(field(/^Skill 模板正文/).value.startsWith('# 发布 · 会话决定\n\n## 适用场景')).toBe(true);
    expect(field(/^用途摘要/).value).toBe('基于会话经验整理的复用步骤：先测试，再发布。');
  });

  test.each([
    ['a blank Skill summary', { summary: '   ' }],
    ['an invalid category', { category: 'a//b' }],
    ['a blank name', { name: ' ' }],
  ])('%s disables saving', async (_case, change) => {
    await open('skill');
    const save = screen.getByRole('button', { name: '保存为私有 Skill 草稿' });
    expect(save).toHaveProperty('disabled', false);
    if ('summary' in change) fireEvent.change(field(/^用途摘要/), { target: { value: change.summary } });
    if ('category' in change) fireEvent.change(field(/^分类路径/), { target: { value: change.category } });
    if ('name' in change) fireEvent.change(field(/^Skill 名称/), { target: { value: change.name } });
    expect(save).toHaveProperty('disabled', true);
    if ('category' in change) expect(screen.getByText('分类路径需使用“/”分层，不能包含特殊字符或保留设备名。')).toBeTruthy();
  });

  test('the preview quotes a risky name; a refusal keeps the form', async () => {
    const { close } = await open('skill', {
      'POST /knowledge/skills/draft': () => ({ status: 400, body: { error: 'knowledge_project_required' } }),
    });
    fireEvent.change(field(/^Skill 名称/), { target: { value: "-it's: on" } });
    expect(document.querySelector('.knowledge-skill-preview code')?.textContent).toContain("---\nname: '-it''s: on'\n");
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '保存为私有 Skill 草稿' })));
    expect(screen.getByRole('alert').textContent).toBe('此会话没有关联项目，不能保存为项目记忆。');
    expect(field(/^Skill 名称/).value).toBe("-it's: on");
    expect(close).not.toHaveBeenCalled();
  });
});
