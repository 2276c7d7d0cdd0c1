import { Check, LoaderCircle, PlugZap, Square, TriangleAlert } from 'lucide-react';

import { t, translateServiceText } from '../../shell/messages';
import { checkStatusLabel, checkTime } from './check-texts';
import type { ModelSettings } from './model-records';
import { ModelOptions } from './model-select-options';
import { ownValue } from '../../shell/own-key';

export interface ConnectionTestCardProps {
  settings: ModelSettings;
  owner: boolean;
  engineReady: boolean;
  busy: boolean;
  expanded: boolean;
  toggle: () => void;
  model: string;
  choose: (model: string) => void;
  consent: boolean;
  setConsent: (consent: boolean) => void;
  start: () => void;
  stop: () => void;
}

export function ConnectionTestCard(props: ConnectionTestCardProps) {
  const { settings, owner, busy, model, consent } = props;
  const models = settings.models;
  const offered = models.some((candidate) => candidate.id === model);
  const check = ownValue(settings.checks ?? {}, model);
  const testing = Object.values(settings.checks ?? {}).some((candidate) => candidate?.status === 'testing');
  const open = props.expanded || testing;
  return (
    <section className="settings-card connection-test">
      <div className="connection-test-header">
        <div>
          <h2>
            <PlugZap size={18} aria-hidden="true" />
            {t('连接测试')}
          </h2>
          <p>{t('遇到连接问题时，可发送一次最小请求检查模型。')}</p>
        </div>
        <button type="button" className="button" aria-expanded={open} disabled={testing} onClick={props.toggle}>
          {open ? t('收起') : t('展开测试')}
        </button>
      </div>
      {open && (
        <div className="model-connection-test">
          <p>{t('通过 OpenCode 发起一次真实、无工具权限的最小模型请求。不会自动重试；10 分钟内最多测试 3 次。')}</p>
          <label className="field">
            <span>{t('要测试的模型')}</span>
            <select value={model} disabled={!owner || testing || models.length === 0} onChange={(event) => props.choose(event.target.value)}>
              {models.length === 0 ? (
                <option value="">{t('先接入模型 Provider')}</option>
              ) : (
                <ModelOptions models={models} chosen={model} empty="" />
              )}
            </select>
          </label>
          {check && (
            <div className={`check-result check-${check.status}`}>
              {check.status === 'testing' ? (
                <LoaderCircle size={16} className="spin" aria-hidden="true" />
              ) : check.status === 'passed' ? (
                <Check size={16} aria-hidden="true" />
              ) : (
                <TriangleAlert size={16} aria-hidden="true" />
              )}
              <strong>{checkStatusLabel(check.status)}</strong>
              {check.message && <span>{translateServiceText(check.message)}</span>}
              <time>{checkTime(check)}</time>
            </div>
          )}
          {!testing && (
            <label className="checkbox">
              <input
                type="checkbox"
                checked={consent}
                disabled={!owner || !offered}
                onChange={(event) => props.setConsent(event.target.checked)}
              />
              {t('我确认这会发送一次真实请求，可能消耗额度；失败后由我决定是否重试。')}
            </label>
          )}
          {testing ? (
            <button type="button" className="button danger" disabled={!owner || busy} onClick={props.stop}>
              <Square size={14} aria-hidden="true" />
              {t('停止测试')}
            </button>
          ) : (
            <button
              type="button"
              className="button primary"
              disabled={!owner || !props.engineReady || settings.busy || busy || !offered || !consent}
              onClick={props.start}
            >
              <PlugZap size={16} aria-hidden="true" />
              {t('开始真实测试')}
            </button>
          )}
        </div>
      )}
    </section>
  );
}
