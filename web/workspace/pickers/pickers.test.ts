import { describe, expect, it } from 'vitest';

import { contextWindowLabel, groupModels, modelNaming } from './model-catalogue';
import { mentionedMode, nextTarget, rewriteMention } from './routing';

describe('the model catalogue', () => {
  const models = [
    { id: 'openai/gpt-large', name: 'GPT Large · OpenAI' },
    { id: 'anthropic/claude', name: 'Claude · Anthropic', accountName: 'Team' },
    { id: 'openai/gpt-mini', name: 'GPT Mini · OpenAI' },
    { id: 'plain', name: 'Plain' },
  ];

  it('reads provider and model from the id and name when the fields are missing', () => {
    expect(modelNaming(models[0]!)).toEqual({ providerID: 'openai', providerName: 'OpenAI', modelName: 'GPT Large', account: '' });
    expect(modelNaming(models[3]!)).toEqual({ providerID: '', providerName: '', modelName: 'Plain', account: '' });
  });

  it('groups by provider in name order and matches every term', () => {
    expect(groupModels(models, '').map((group) => [group.name, group.models.map((model) => model.id)])).toEqual([
      ['', ['plain']],
      ['Anthropic', ['anthropic/claude']],
      ['OpenAI', ['openai/gpt-large', 'openai/gpt-mini']],
    ]);
    expect(groupModels(models, 'GPT  mini').flatMap((group) => group.models.map((model) => model.id))).toEqual(['openai/gpt-mini']);
    expect(groupModels(models, 'team claude')[0]?.account).toBe('Team');
  });

  it.each([
    [128_000, '128K'],
    [1_048_576, '1M'],
    [1_500, '1.5K'],
    [999, '999'],
    [-1, null],
    [Number.NaN, null],
    [undefined, null],
  ])('a window of %s reads %s', (window, label) => {
    expect(contextWindowLabel(window)).toBe(label);
  });
});

describe('routing', () => {
  const local = 'L'.repeat(32);
  const peer = 'P'.repeat(32);

  it('steps a peer through preferred, locked and cleared, and locks this device at once', () => {
    const first = nextTarget({ mode: 'automatic' }, peer, undefined, local);
    const second = nextTarget(first, peer, undefined, local);
    const third = nextTarget(second, peer, undefined, local);
    expect([first, second, third]).toEqual([{ mode: 'preferred', nodeID: peer }, { mode: 'locked', nodeID: peer }, { mode: 'automatic' }]);
    expect(nextTarget({ mode: 'automatic' }, local, undefined, local)).toEqual({ mode: 'locked', nodeID: local });
    expect(nextTarget({ mode: 'locked', nodeID: local }, local, undefined, local)).toEqual({ mode: 'automatic' });
    expect(nextTarget({ mode: 'automatic' }, peer, 'locked', local)).toEqual({ mode: 'locked', nodeID: peer });
    expect(nextTarget({ mode: 'locked', nodeID: peer }, peer, null, local)).toEqual({ mode: 'automatic' });
  });

  it.each([
    ['run @Studio now', { mode: 'locked' as const, name: 'Studio' }, 'run @@Studio now'],
    ['@@Studio first', { mode: 'preferred' as const, name: 'Desk' }, '@Desk first'],
    ['run @Studio now', null, 'run  now'],
    ['mail@Studio stays', null, 'mail@Studio stays'],
    ['@Studio2 stays', null, '@Studio2 stays'],
  ])('%j becomes %j', (text, next, expected) => {
    expect(rewriteMention(text, 'Studio', next)).toBe(expected);
  });

  it.each([
    ['please @@Studio run', 'locked'],
    ['please @Studio run', 'preferred'],
    ['```\n@@Studio\n```', null],
    ['see `@@Studio` then @Studio', 'preferred'],
    ['nothing here', null],
  ])('%j gives the mode %j', (text, mode) => {
    expect(mentionedMode(text, 'Studio')).toBe(mode);
  });
});
