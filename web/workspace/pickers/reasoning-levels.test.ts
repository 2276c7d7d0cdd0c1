import { describe, expect, it } from 'vitest';

import { isUsableLevel, modelReasoningLevels, reasoningLevelLabel } from './reasoning-levels';

describe('reasoning levels', () => {
  it.each([
    [null, '自动（模型默认）'],
    ['none', '关闭思考'],
    ['xhigh', '很高'],
    ['thinking', '开启思考'],
    ['turbo', 'turbo'],
    ['constructor', 'constructor'],
  ])('%j reads %s', (level, label) => {
    expect(reasoningLevelLabel(level)).toBe(label);
  });

  const model = { reasoningEfforts: ['low', 'high', 'low', 'bad level'] };
  it.each([
    [null, true],
    ['low', true],
    ['medium', false],
    ['bad level', false],
  ])('%j is usable: %s', (level, usable) => {
    expect(isUsableLevel(model, level)).toBe(usable);
  });

  it('lists each level once in the model order', () => {
    expect(modelReasoningLevels(model)).toEqual(['low', 'high', 'bad level']);
    expect(modelReasoningLevels(undefined)).toEqual([]);
  });
});
