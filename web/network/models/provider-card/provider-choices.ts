// What the provider card derives from the service's list: the catalogue for a mode, the accounts
// of a provider, the alias a new selection starts with, and the card's own model-line parser.
import { t } from '../../../shell/messages';
import { textLines } from '../custom-connection';
import type { ConnectionMode, ModelChoice, ModelProvider, OAuthMethod } from '../model-records';
import { apiKeyProviderRank, oauthProviderRank, providerSearchText } from '../provider-platforms';

function searchKey(provider: ModelProvider, mode: ConnectionMode): string {
  const base = providerSearchText(provider);
  return mode === 'oauth' ? `${base} ${provider.oauth.map((method) => method.label).join(' ')}`.toLowerCase() : base;
}

export function providerChoices(providers: readonly ModelProvider[], mode: ConnectionMode, search: string, language: string): ModelProvider[] {
  const needle = search.trim().toLowerCase();
  const rank = mode === 'oauth' ? oauthProviderRank : apiKeyProviderRank;
  const names = new Intl.Collator(language);
  return providers
    .filter((provider) => provider.custom === null && provider.account === undefined)
    .filter((provider) => (mode === 'oauth' ? provider.oauth.length > 0 : mode === 'api' ? provider.apiKey : false))
    .filter((provider) => searchKey(provider, mode).includes(needle))
    .sort((a, b) => rank(a.id) - rank(b.id) || names.compare(a.name, b.name) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

/** The extra accounts of a provider, and the provider itself when it is signed in and not custom. */
export function providerAccounts(providers: readonly ModelProvider[], providerID: string): ModelProvider[] {
  const own = providers.find((provider) => provider.id === providerID);
  const extra = providers.filter((provider) => provider.account?.providerID === providerID);
  return own && own.connected && own.custom === null ? [own, ...extra] : extra;
}

export function accountLabel(entry: ModelProvider): string {
  return entry.account?.name || entry.accountName || t('默认账号');
}

/** The alias a selection starts with: the account's own name, else the next "账号 N". */
export function initialAlias(entry: ModelProvider | undefined, providers: readonly ModelProvider[], providerID: string): string {
  if (entry?.account?.name) return entry.account.name;
  if (entry?.accountName) return entry.accountName;
  if (entry?.connected) return t('默认账号');
  const count = providers.filter((provider) => provider.account?.providerID === providerID).length;
  return t('账号 {{number}}', { number: count + 1 });
}

export function selectedMethod(provider: ModelProvider | undefined, index: number): OAuthMethod | undefined {
  return provider?.oauth.find((method) => method.index === index) ?? provider?.oauth[0];
}

/** Splits each line at its first "|": a later "|" stays in the name. */
export function parseCardModelLines(text: string): ModelChoice[] {
  return textLines(text).map((line) => {
    const bar = line.indexOf('|');
    const id = (bar === -1 ? line : line.slice(0, bar)).trim();
    const name = bar === -1 ? '' : line.slice(bar + 1).trim();
    return { id, name: name || id };
  });
}

/** Every select prompt starts at its first option; typed inputs win. */
export function promptValues(method: OAuthMethod | undefined, inputs: Readonly<Record<string, string>>): Record<string, string> {
  const values: Record<string, string> = {};
  for (const prompt of method?.prompts ?? []) {
    if (prompt.type === 'select') values[prompt.key] = prompt.options?.[0]?.value ?? '';
  }
  return { ...values, ...inputs };
}
