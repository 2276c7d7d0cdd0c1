import { Plug, Plus } from 'lucide-react';

import { t, translateServiceText } from '../../../shell/messages';
import { connectionOfModel } from '../model-records';
import { ModelOptions } from '../model-select-options';
import type { ConnectionsDialogState } from './use-connections-dialog';
import { ownValue } from '../../../shell/own-key';

export function ConnectionOverview({ dialog, addConnection }: { dialog: ConnectionsDialogState; addConnection: () => void }) {
  const settings = dialog.settings!;
  const connection = connectionOfModel(dialog.saved, dialog.chosen);
  const check = ownValue(settings.checks ?? {}, dialog.chosen);
  const testEnabled = !dialog.busy && !settings.busy && dialog.available && dialog.consent && !dialog.testing;
  return (
    <section className="connection-current">
      <h3>{t('当前使用')}</h3>
      <p>{t('用于新任务，正在执行的任务保持原模型。')}</p>
      <label className="field">
        <span>{t('当前默认连接与模型')}</span>
        <select value={dialog.chosen} onChange={(event) => dialog.choose(event.target.value)}>
          <ModelOptions models={settings.models} chosen={dialog.chosen} empty={t('尚未连接模型')} />
        </select>
      </label>
      {connection && (
        <dl className="connection-details">
          <div>
            <dt>{t('模型服务地址')}</dt>
            <dd>{connection.custom ? connection.custom.baseURL : t('厂商账号')}</dd>
          </div>
          {connection.custom && (
            <>
              <div>
                <dt>{t('接口协议')}</dt>
                <dd>{connection.custom.protocol === 'responses' ? 'Responses' : 'Chat Completions'}</dd>
              </div>
              <div>
                <dt>{t('认证方式')}</dt>
                <dd>{connection.custom.keyless ? t('免认证') : 'API Key'}</dd>
              </div>
            </>
          )}
        </dl>
      )}
      {dialog.saved.length === 0 && (
        <div className="connection-empty">
          <Plug size={22} aria-hidden="true" />
          <strong>{t('添加你的第一个连接')}</strong>
          <p>{t('支持公网或内网模型服务。保存后可在这里切换。')}</p>
          <button type="button" className="button" disabled={dialog.busy || settings.busy} onClick={addConnection}>
            <Plus size={14} aria-hidden="true" />
            {t('添加连接')}
          </button>
        </div>
      )}
      <details className="connection-test-panel">
        <summary>{t('测试连接')}</summary>
        <p>{t('测试会向已保存并选中的模型发送一次最小请求，不运行办公任务。')}</p>
        <label className="checkbox">
          <input type="checkbox" checked={dialog.consent} onChange={(event) => dialog.setConsent(event.target.checked)} />
          {t('我同意发送这次测试请求')}
        </label>
        <button type="button" className="button" disabled={!testEnabled} onClick={dialog.startTest}>
          {t('测试所选连接')}
        </button>
        {dialog.testing && (
          <button type="button" className="button" disabled={dialog.busy} onClick={dialog.stopTest}>
            {t('停止测试')}
          </button>
        )}
        {check?.message && <p role="status">{translateServiceText(check.message)}</p>}
      </details>
      <p className="provider-note">{t('连接不可达时会提示检查，不会自动切换到其他服务。')}</p>
    </section>
  );
}
