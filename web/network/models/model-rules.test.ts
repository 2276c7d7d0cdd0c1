import { customConnectionSchema, modelLines, newConnection } from './custom-connection';
import type { CustomConnection, ModelProvider } from './model-records';
import { isOAuthActive, isPromptShown } from './oauth-rules';
import {
  apiKeyProviderRank,
  nativePlatformProvider,
  oauthProviderRank,
  platformConnection,
  providerSearchText,
} from './provider-platforms';

const valid: CustomConnection = {
  id: 'office-lan',
  name: '公司内网',
  baseURL: 'https://models.example.com/v1',
  protocol: 'chat',
  models: [{ id: 'qwen3', name: 'qwen3' }],
  context: 32_768,
  output: 4_096,
  keyless: false,
};

const check = (change: Partial<CustomConnection>) => customConnectionSchema.safeParse({ ...valid, ...change });
const models = (count: number) => Array.from({ length: count }, (_, index) => ({ id: `m${index}`, name: `M ${index}` }));

const provider = (id: string, extra: Partial<ModelProvider> = {}): ModelProvider => ({
  id,
  name: id,
  oauth: [],
  apiKey: true,
  custom: null,
  connected: false,
  modelCount: 0,
  ...extra,
});

describe('customConnectionSchema', () => {
  test.each([
    ['a 60-character id', { id: `a${'b'.repeat(59)}` }, true],
    ['a 61-character id', { id: `a${'b'.repeat(60)}` }, false],
    ['an id with a capital first letter', { id: 'Office' }, false],
    ['an id with a digit first', { id: '1office' }, false],
    ['an id in the account namespace', { id: 'tarnwey-account-2' }, false],
    ['the id "constructor"', { id: 'constructor' }, false],
    ['a base with a query', { baseURL: 'https://h.example/v1?x=1' }, false],
    ['a base with a fragment', { baseURL: 'https://h.example/v1#top' }, false],
    ['a base with user info', { baseURL: 'https://me:secret@h.example/v1' }, false],
    ['a base of another scheme', { baseURL: 'ftp://h.example/v1' }, false],
    ['a plain http base on the local network', { baseURL: 'http://192.168.1.20:8000/v1' }, true],
    ['a name of 80 characters inside blanks', { name: `  ${'名'.repeat(80)}  ` }, true],
    ['a name of 81 characters', { name: '名'.repeat(81) }, false],
    ['a name holding "{ENV:"', { name: 'key {ENV:HOME}' }, false],
    ['a model name holding "{file:"', { models: [{ id: 'a', name: '{File:x}' }] }, false],
    ['a name with a control character', { name: 'a\u0007b' }, false],
    ['50 models', { models: models(50) }, true],
    ['51 models', { models: models(51) }, false],
    ['no model', { models: [] }, false],
    ['two models with one id', { models: [{ id: 'a', name: 'A' }, { id: 'a', name: 'B' }] }, false],
    ['ids differing only in case', { models: [{ id: 'a', name: 'A' }, { id: 'A', name: 'B' }] }, true],
    ['a model id with a blank', { models: [{ id: 'a b', name: 'A' }] }, false],
    ['the model id "__proto__"', { models: [{ id: '__proto__', name: 'A' }] }, false],
    ['output equal to context', { context: 32_768, output: 32_768 }, false],
    ['a context of 2,047', { context: 2_047, output: 256 }, false],
    ['2,000,000 with 200,000', { context: 2_000_000, output: 200_000 }, true],
    ['a fractional context', { context: 4096.5 }, false],
    ['an unknown protocol', { protocol: 'completions' as never }, false],
  ])('%s', (_, change, passes) => {
    expect(check(change).success).toBe(passes);
  });

  test('normalises: trailing slashes go, texts are trimmed, missing limits take their defaults', () => {
    const { context: _context, output: _output, keyless: _keyless, ...bare } = valid;
    const result = customConnectionSchema.safeParse({
      ...bare,
      name: '  家中 ',
      baseURL: ' https://h.example/v1/// ',
      models: [{ id: ' m1 ', name: ' Model One ' }],
    });
    expect(result.success && result.data).toEqual({
      ...valid,
      name: '家中',
      baseURL: 'https://h.example/v1',
      models: [{ id: 'm1', name: 'Model One' }],
    });
  });
});

describe('connections made by the page', () => {
  test('a new connection passes once named, addressed and given a model', () => {
    const fresh = newConnection();
    expect(fresh.id).toMatch(/^connection-[0-9a-f-]{12}$/);
    expect(customConnectionSchema.safeParse({ ...fresh, name: 'x', baseURL: 'http://h:1', models: [{ id: 'a', name: 'a' }] }).success).toBe(true);
  });

  test('a platform connection takes the first free "-custom" id', () => {
    const taken = [provider('groq-custom'), provider('groq-custom-2')];
    expect(platformConnection('groq', taken)).toMatchObject({ id: 'groq-custom-3', name: 'Groq', protocol: 'chat' });
    expect(platformConnection('groq', []).id).toBe('groq-custom');
    expect(() => platformConnection('acme', [])).toThrow('Unknown provider platform');
  });

  test('model lines write the id alone when the name equals it', () => {
    expect(modelLines([{ id: 'a', name: 'a' }, { id: 'b', name: 'Bee' }])).toBe('a\nb | Bee');
  });
});

describe('provider lists', () => {
  test('the engine entry of a platform counts only when it takes keys and is neither custom nor an account', () => {
    expect(nativePlatformProvider([provider('openrouter')], 'openrouter')?.id).toBe('openrouter');
    expect(nativePlatformProvider([provider('openrouter', { apiKey: false })], 'openrouter')).toBeUndefined();
    expect(nativePlatformProvider([provider('openrouter', { account: { providerID: 'x', name: 'y' } })], 'openrouter')).toBeUndefined();
    expect(nativePlatformProvider([provider('openai')], 'openai')).toBeUndefined();
  });

  test('search text holds the aliases, lower-cased', () => {
    expect(providerSearchText({ id: 'openrouter', name: 'OpenRouter' })).toContain('聚合');
    expect(providerSearchText({ id: 'siliconflow', name: 'SiliconFlow' })).toBe('siliconflow siliconflow 硅基流动 国际 国际区 silicon flow international');
    expect(providerSearchText({ id: 'Acme', name: 'ACME' })).toBe('acme acme');
  });

  test('ranks: an unlisted key provider sorts after siliconflow; sign-in puts OpenAI, then Copilot first', () => {
    expect(apiKeyProviderRank('openrouter')).toBe(0);
    expect(apiKeyProviderRank('siliconflow')).toBe(8);
    expect(apiKeyProviderRank('mistral')).toBe(9);
    const signIn = ['anthropic', 'github-copilot', 'openai'].sort((a, b) => oauthProviderRank(a) - oauthProviderRank(b));
    expect(signIn).toEqual(['openai', 'github-copilot', 'anthropic']);
  });
});

describe('sign-in rules', () => {
  test.each([
    ['starting', true],
    ['saving', true],
    ['connected', false],
    ['expired', false],
  ])('status %s is active: %s', (status, active) => {
    expect(isOAuthActive({ id: 'f', status, providerID: 'p' })).toBe(active);
  });

  test('no state is not active', () => expect(isOAuthActive(null)).toBe(false));

  test('a prompt shows by its condition', () => {
    const base = { key: 'k', type: 'text', message: 'm' };
    expect(isPromptShown(base, {})).toBe(true);
    const eq = { ...base, when: { key: 'plan', op: 'eq', value: 'team' } };
    expect([isPromptShown(eq, { plan: 'team' }), isPromptShown(eq, { plan: 'solo' })]).toEqual([true, false]);
    const ne = { ...base, when: { key: 'plan', op: 'neq', value: 'team' } };
    expect([isPromptShown(ne, { plan: 'team' }), isPromptShown(ne, {})]).toEqual([false, true]);
  });
});
