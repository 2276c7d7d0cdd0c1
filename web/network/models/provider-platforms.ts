// The five platforms offered as one-click shortcuts, and the ordering and search keys of the
// provider lists.
import { newConnection } from './custom-connection';
import type { CustomConnection, ModelProvider } from './model-records';
import { ownValue } from '../../shell/own-key';

export interface ProviderPlatform {
  id: string;
  name: string;
  /** What buttons and headings show. */
  label: string;
  aliases: readonly string[];
  /** The platform's HTTPS API base for the Chat Completions protocol. */
  baseURL: string;
  docsURL: string;
}

export const providerPlatforms: readonly ProviderPlatform[] = Object.freeze([
  {
    id: 'openrouter',
    name: 'OpenRouter',
    label: 'OpenRouter',
    aliases: ['open router', '聚合', 'aggregator'], // i18n-exempt: search words
    baseURL: 'https://openrouter.ai/api/v1',
    docsURL: 'https://openrouter.ai/docs/quickstart',
  },
  {
    id: 'siliconflow-cn',
    name: 'SiliconFlow CN',
    label: '硅基流动（中国区）',
    aliases: ['硅基流动', '中国', '中国区', 'silicon flow china'], // i18n-exempt: search words
    baseURL: 'https://api.siliconflow.cn/v1',
    docsURL: 'https://docs.siliconflow.cn/cn/userguide/quickstart',
  },
  {
    id: 'groq',
    name: 'Groq',
    label: 'Groq',
    aliases: [],
    baseURL: 'https://api.groq.com/openai/v1',
    docsURL: 'https://console.groq.com/docs/openai',
  },
  {
    id: 'togetherai',
    name: 'Together AI',
    label: 'Together AI',
    aliases: ['together'],
    baseURL: 'https://api.together.xyz/v1',
    docsURL: 'https://docs.together.ai/docs/openai-api-compatibility',
  },
  {
    id: 'deepinfra',
    name: 'DeepInfra',
    label: 'DeepInfra',
    aliases: ['deep infra'],
    baseURL: 'https://api.deepinfra.com/v1/openai',
    docsURL: 'https://deepinfra.com/docs/openai_api',
  },
]);

export const providerAliases: Readonly<Record<string, readonly string[]>> = Object.freeze({
  ...Object.fromEntries(providerPlatforms.map((platform) => [platform.id, platform.aliases])),
  siliconflow: ['硅基流动', '国际', '国际区', 'silicon flow international'], // i18n-exempt: search words
});

export function findPlatform(platformID: string): ProviderPlatform | undefined {
  return providerPlatforms.find((platform) => platform.id === platformID);
}

/** A new custom connection filled from a platform row, under the first free "<id>-custom" id. */
export function platformConnection(platformID: string, providers: readonly ModelProvider[]): CustomConnection {
  const platform = findPlatform(platformID);
  if (!platform) throw new Error('Unknown provider platform');
  const taken = new Set(providers.map((provider) => provider.id));
  const base = `${platform.id}-custom`;
  let id = base;
  for (let suffix = 2; taken.has(id); suffix += 1) id = `${base}-${suffix}`;
  return { ...newConnection(), id, name: platform.name, baseURL: platform.baseURL };
}

/** The engine's own entry for a platform: same id, takes keys, neither custom nor an account. */
export function nativePlatformProvider(providers: readonly ModelProvider[], platformID: string): ModelProvider | undefined {
  if (!findPlatform(platformID)) return undefined;
  return providers.find(
    (provider) =>
      provider.id === platformID && provider.apiKey && provider.custom === null && provider.account === undefined,
  );
}

export function providerSearchText(provider: Pick<ModelProvider, 'id' | 'name'>): string {
  const aliases = ownValue(providerAliases, provider.id) ?? [];
  return [provider.id, provider.name, ...aliases].join(' ').toLowerCase();
}

const apiKeyOrder = ['openrouter', 'siliconflow-cn', 'groq', 'togetherai', 'deepinfra', 'deepseek', 'anthropic', 'openai', 'siliconflow'];

export function apiKeyProviderRank(id: string): number {
  const index = apiKeyOrder.indexOf(id);
  return index === -1 ? apiKeyOrder.length : index;
}

export function oauthProviderRank(id: string): number {
  if (id === 'openai') return 0;
  if (id === 'github-copilot') return 1;
  return 2;
}
