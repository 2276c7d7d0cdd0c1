import { afterEach } from 'vitest';

import { i18n } from '../../shell/messages';
import { defaultKnowledgeCategory, isKnowledgeCategoryPath, sanitizeCategorySegment } from './category-paths';

afterEach(async () => {
  await i18n.changeLanguage('zh-CN');
});

describe('isKnowledgeCategoryPath', () => {
  const segment60 = 'a'.repeat(59);
  // Four segments of 59 plus three slashes: 239; one more character each side of the limit.
  const path240 = `${[segment60, segment60, segment60, segment60].join('/')}b`;
  test.each([
    [path240, true],
    [`${path240}c`, false],
    ['', false],
    ['Skills/项目', true],
    ['Skills//项目', false],
    ['Skills/./a', false],
    ['Skills/..', false],
    ['Skills/a.', false],
    ['Skills/a ', false],
    ['Skills/a b', true],
    ['a:b', false],
    ['a\\b', false],
    ['a\u0001b', false],
    ['a\u007fb', false],
    ['con.txt', false],
    ['Skills/CON', false],
    ['LPT9', false],
    ['lpt0', true],
    ['COM1.tar.gz', false],
    ['console', true],
    ['nul', false],
    ['/Skills', false],
  ])('%j → %s', (text, valid) => {
    expect(path240).toHaveLength(240);
    expect(isKnowledgeCategoryPath(text)).toBe(valid);
  });
});

describe('sanitizeCategorySegment', () => {
  test.each([
    ['a/b:c...', 'a b c'],
    ['  many   blanks\t\nhere ', 'many blanks here'],
    ['a\\\\b', 'a b'],
    ['nul', 'General'],
    ['NUL.txt', 'General'],
    ['..', 'General'],
    ['...', 'General'],
    ['', 'General'],
    ['x'.repeat(70), 'x'.repeat(64)],
  ])('%j → %j', (text, expected) => {
    expect(sanitizeCategorySegment(text)).toBe(expected);
  });

  test('the fallback is the caller’s', () => {
    expect(sanitizeCategorySegment('con', '')).toBe('');
  });
});

describe('defaultKnowledgeCategory', () => {
  // 63 characters, a blank, then more: the 64-character cut ends in a blank.
  const cutToBlank = `${'p'.repeat(63)} tail`;

  test.each([
    ['skill', undefined, undefined, 'Skills'],
    ['skill', 'web/app: v2..', undefined, 'Skills/web app v2'],
    ['skill', 'nul', undefined, 'Skills'],
    ['skill', cutToBlank, undefined, 'Skills'],
    ['memory', undefined, 'goal', '项目/目标'],
    ['memory', 'tarnwey', 'decision', '项目/tarnwey/决定'],
    ['memory', 'tarnwey', 'constraint', '项目/tarnwey/约束'],
    ['memory', 'tarnwey', undefined, '项目/tarnwey/经验'],
    ['memory', 'nul', 'goal', '项目/目标'],
    ['memory', cutToBlank, 'goal', 'Wiki'],
  ] as const)('%s, %j, %s → %s', (kind, project, note, expected) => {
    expect(defaultKnowledgeCategory(kind, project, note)).toBe(expected);
  });

  test('an English interface proposes English words', async () => {
    await i18n.changeLanguage('en');
    expect(defaultKnowledgeCategory('memory', undefined, 'goal')).toBe('Project/Goals');
    expect(defaultKnowledgeCategory('memory', 'web', 'decision')).toBe('Project/web/Decision');
    expect(defaultKnowledgeCategory('memory', 'web', 'constraint')).toBe('Project/web/Constraint');
    expect(defaultKnowledgeCategory('memory', 'web')).toBe('Project/web/Notes');
  });
});
