// How the model picker names, searches, groups and badges the engine's models. Models without the
// provider fields are read from their id ("provider/model") and name ("model · provider").
import type { EngineModel } from '../../records/bootstrap';
import { currentLanguage } from '../../shell/messages';

export interface ModelNaming {
  providerID: string;
  providerName: string;
  modelName: string;
  account: string;
}

export function modelNaming(model: EngineModel): ModelNaming {
  const slash = model.id.indexOf('/');
  const providerID = model.providerID || (slash > 0 ? model.id.slice(0, slash) : '');
  const dot = model.name.lastIndexOf(' · ');
  const providerName = model.providerName || (dot > 0 ? model.name.slice(dot + 3) : '') || providerID;
  const modelName = model.modelName || (dot > 0 ? model.name.slice(0, dot) : model.name);
  return { providerID, providerName, modelName, account: model.accountName ?? '' };
}

export interface ModelGroup {
  id: string;
  name: string;
  account: string;
  models: EngineModel[];
}

function comparer(): (a: string, b: string) => number {
  const collator = new Intl.Collator(currentLanguage(), { numeric: true, sensitivity: 'base' });
  return (a, b) => collator.compare(a, b) || (a < b ? -1 : a > b ? 1 : 0);
}

/** The models matching every term of the query, grouped by provider, both levels in name order. */
export function groupModels(models: readonly EngineModel[], query: string): ModelGroup[] {
  const language = currentLanguage();
  const terms = query.toLocaleLowerCase(language).split(/\s+/u).filter((term) => term !== '');
  const compare = comparer();
  const groups = new Map<string, ModelGroup>();
  for (const model of models) {
    const naming = modelNaming(model);
    const haystack = [model.id, naming.modelName, naming.providerID, naming.providerName, naming.account, model.sourceProviderID ?? '']
      .join(' ')
      .toLocaleLowerCase(language);
    if (!terms.every((term) => haystack.includes(term))) continue;
    let group = groups.get(naming.providerID);
    if (!group) {
      group = { id: naming.providerID, name: naming.providerName, account: naming.account, models: [] };
      groups.set(naming.providerID, group);
    }
    group.models.push(model);
  }
  const sorted = [...groups.values()].sort((a, b) => compare(a.name, b.name) || compare(a.account, b.account) || compare(a.id, b.id));
  for (const group of sorted) group.models.sort((a, b) => compare(modelNaming(a).modelName, modelNaming(b).modelName) || compare(a.id, b.id));
  return sorted;
}

/** "128K", "1M", "512": one decimal, a trailing zero dropped; nothing for a missing window. */
export function contextWindowLabel(window: number | undefined): string | null {
  if (window === undefined || !Number.isFinite(window) || window < 0) return null;
  const scaled = (value: number, unit: string) => `${Number((Math.round(value * 10) / 10).toFixed(1))}${unit}`;
  if (window >= 1_000_000) return scaled(window / 1_000_000, 'M');
  if (window >= 1_000) return scaled(window / 1_000, 'K');
  return String(window);
}
