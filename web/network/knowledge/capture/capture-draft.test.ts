import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach } from 'vitest';

import type { KnowledgeCaptureSource } from '../../../records/knowledge';
import { i18n } from '../../../shell/messages';
import { knowledgeLimits } from '../category-paths';
import { captureDraft } from './capture-draft';
import { plainExcerpt, singleLine } from './capture-text';

const AT = new Date('2026-03-04T05:06:07.089Z');
const SOURCE: KnowledgeCaptureSource = {
  conversationTitle: '发布流程',
  conversationID: '6f1c2a9e-3b4d-4e5f-8a9b-0c1d2e3f4a5b',
  projectID: 'p1',
  projectName: 'tarnwey-web',
  originLabel: '会话决定',
  excerpt: '## 步骤\r\n\r\n1. 先跑 **全部** 测试\n2. 再打标签\u0000',
  noteKind: 'decision',
  noteID: 'note-7',
  sourceRevision: '0123456789abcdef0123',
  sourceQuote: '先测试\n再发布',
};

afterEach(async () => {
  await i18n.changeLanguage('zh-CN');
});

// Set UPDATE_GOLDEN=1 to rewrite the expected files after a deliberate change.
function golden(name: string, actual: string) {
  const path = join(dirname(fileURLToPath(import.meta.url)), 'golden', name);
  if (process.env.UPDATE_GOLDEN) writeFileSync(path, actual);
  expect(actual).toBe(readFileSync(path, 'utf8'));
}

describe('captureDraft', () => {
  test.each([
    ['zh-CN', 'skill'],
    ['zh-CN', 'memory'],
    ['en', 'skill'],
    ['en', 'memory'],
  ] as const)('%s %s matches its golden file', async (language, kind) => {
    await i18n.changeLanguage(language);
    const draft = captureDraft(kind, SOURCE, AT);
    const { body, ...fields } = draft;
    golden(`${kind}.${language}.md`, `${JSON.stringify(fields, null, 2)}\n\n${body}\n`);
  });

  test('a 40,000-character excerpt is cut so the body fits with its provenance whole', () => {
    for (const kind of ['skill', 'memory'] as const) {
      const draft = captureDraft(kind, { ...SOURCE, excerpt: 'x'.repeat(40_000) }, AT);
      expect(draft.body.length).toBeLessThanOrEqual(knowledgeLimits.bodyChars);
      expect(draft.body).toContain('x…');
      expect(draft.body).toContain('- 沉淀时间：2026-03-04T05:06:07.089Z');
      expect(draft.body).toMatch(/默认本机私有，(登记、分享与读取均不执行脚本|不覆盖当前任务要求与权限)。$/);
    }
  });

  test.each([
    // Name: title · origin, title alone, origin alone, then the excerpt, then the fallback.
    [{ conversationTitle: 'T', originLabel: 'O' }, 'T · O', 'T · O'],
    [{ conversationTitle: 'T', originLabel: 'T' }, 'T', 'T · T'],
    [{ conversationTitle: 'T' }, 'T', 'T'],
    [{ originLabel: 'O' }, 'O', 'O'],
    [{ excerpt: `# 标题\n${'字'.repeat(80)}` }, `标题 ${'字'.repeat(56)}…`, ''],
    [{ excerpt: '' }, '会话经验', ''],
  ])('%j is named %j with the subtitle %j', (fields, name, label) => {
    const draft = captureDraft('memory', { excerpt: 'x', ...fields }, AT);
    expect(draft.name).toBe(name);
    expect(draft.sourceLabel).toBe(label);
  });

  test('empty excerpts get a placeholder and the fallback descriptions', () => {
    const skill = captureDraft('skill', { conversationTitle: 'T', excerpt: '' }, AT);
    expect(skill.description).toBe('基于会话「T」整理的 Skill 模板草稿。');
    expect(skill.body).toContain('请在此补充可复用的操作步骤与注意事项。');
    const memory = captureDraft('memory', { conversationTitle: 'T', excerpt: '' }, AT);
    expect(memory.description).toBe('来自会话「T」的整理记录。');
    expect(memory.body.startsWith('请补充需要长期保留的项目背景、决定或规范。\n\n## 来源追溯')).toBe(true);
  });
});

describe('plainExcerpt and singleLine', () => {
  test.each([
    ['```js\nconst a = 1;\n```\n# Title\n**bold** _it_ > quote - item', 50, 'Title bold it quote item'],
    ['a\n\n\nb', 50, 'a b'],
    ['abcdef', 4, 'abc…'],
    ['ab   cdef', 4, 'ab…'],
  ])('plainExcerpt(%j, %d) → %j', (text, max, expected) => {
    expect(plainExcerpt(text, max)).toBe(expected);
  });

  test.each([
    ['a\r\n\u0000b\n\nc', 10, 'a b c'],
    ['  a   b  ', 10, 'a b'],
    ['abc def', 4, 'abc'],
  ])('singleLine(%j, %d) → %j', (text, max, expected) => {
    expect(singleLine(text, max)).toBe(expected);
  });
});
