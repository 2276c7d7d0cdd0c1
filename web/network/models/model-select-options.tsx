import { t } from '../../shell/messages';
import type { ModelChoice } from './model-records';

/** The offered models, led by the chosen one when it is no longer offered (or by `empty`). */
export function ModelOptions({ models, chosen, empty }: { models: readonly ModelChoice[]; chosen: string; empty: string }) {
  const offered = models.some((model) => model.id === chosen);
  return (
    <>
      {!offered && <option value={chosen}>{chosen ? `${chosen} · ${t('当前不可用')}` : empty}</option>}
      {models.map((model) => (
        <option key={model.id} value={model.id}>
          {model.name}
        </option>
      ))}
    </>
  );
}
