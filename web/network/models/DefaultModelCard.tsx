import { Check, Layers } from 'lucide-react';

import { t } from '../../shell/messages';
import type { ModelSettings } from './model-records';
import { ModelOptions } from './model-select-options';

export interface DefaultModelCardProps {
  settings: ModelSettings;
  owner: boolean;
  choice: string;
  choose: (model: string) => void;
  busy: boolean;
  saved: boolean;
  save: () => void;
}

export function DefaultModelCard({ settings, owner, choice, choose, busy, saved, save }: DefaultModelCardProps) {
  const models = settings.models;
  const offered = models.some((model) => model.id === choice);
  const current = models.find((model) => model.id === settings.defaultModel)?.name || settings.defaultModel || t('暂无可用模型');
  return (
    <section className="settings-card default-card">
      <div className="settings-card-text">
        <h2>
          <Layers size={18} aria-hidden="true" />
          {t('默认执行模型')}
        </h2>
        <p>{t('只影响之后创建任务时的默认选择。每个任务仍会锁定自己的模型，不会随这里变化。')}</p>
      </div>
      <div className="settings-card-controls">
        <label className="field">
          <span>{t('默认模型')}</span>
          <select value={choice} disabled={!owner || models.length === 0} onChange={(event) => choose(event.target.value)}>
            <ModelOptions models={models} chosen={choice} empty={t('暂无可用模型')} />
          </select>
        </label>
        <div className="settings-card-actions">
          <button
            type="button"
            className="button primary"
            disabled={!owner || busy || !offered || choice === settings.defaultModel}
            onClick={save}
          >
            <Check size={16} aria-hidden="true" />
            {t('保存默认模型')}
          </button>
          {saved && <span role="status">{t('默认模型已保存')}</span>}
        </div>
      </div>
      <footer>
        {t('当前默认：')}
        {current}
      </footer>
    </section>
  );
}
