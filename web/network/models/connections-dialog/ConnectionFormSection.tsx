import { t } from '../../../shell/messages';
import { TokenLimitInput } from '../token-limit-input';
import type { ConnectionsDialogState } from './use-connections-dialog';

export function ConnectionFormSection({ dialog, locked }: { dialog: ConnectionsDialogState; locked: boolean }) {
  const form = dialog.form!;
  const connection = form.connection;
  const change = (patch: Partial<typeof connection>) => dialog.updateForm({ connection: { ...connection, ...patch } });
  return (
    <section className="connection-form">
      <h3>{form.editing ? t('修改连接') : t('添加连接')}</h3>
      <p>{t('填写模型服务提供的地址、凭据和模型名称。')}</p>
      <label className="field">
        <span>{t('配置名称')}</span>
        <input maxLength={80} placeholder={t('例如：公司内网、家中、客户 A')} value={connection.name} disabled={locked} onChange={(event) => change({ name: event.target.value })} />
      </label>
      <label className="field">
        <span>{t('模型服务地址')}</span>
        <input spellCheck={false} placeholder="http://192.168.1.20:8000/v1" value={connection.baseURL} disabled={locked} onChange={(event) => change({ baseURL: event.target.value })} />
      </label>
      <label className="field">
        <span>{t('模型 ID')}</span>
        <textarea
          rows={2}
          spellCheck={false}
          placeholder={t('每行一个模型 ID，可写 ID | 显示名称')}
          value={form.modelText}
          disabled={locked}
          onChange={(event) => dialog.updateForm({ modelText: event.target.value })}
        />
      </label>
      <label className="field connection-key">
        <span>API Key</span>
        <input
          type="password"
          autoComplete="new-password"
          placeholder={form.editing ? t('已保存的密钥不会显示；留空保留') : t('填写服务提供的 API Key')}
          value={dialog.key}
          disabled={locked || connection.keyless}
          onChange={(event) => dialog.setKey(event.target.value)}
        />
      </label>
      <label className="checkbox">
        <input type="checkbox" checked={connection.keyless} disabled={locked} onChange={(event) => change({ keyless: event.target.checked })} />
        {t('此服务不需要 API Key')}
      </label>
      <details className="connection-advanced">
        <summary>{t('高级设置')}</summary>
        <label className="field">
          <span>{t('接口协议')}</span>
          <select
            value={connection.protocol}
            disabled={locked}
            onChange={(event) => change({ protocol: event.target.value === 'responses' ? 'responses' : 'chat' })}
          >
            <option value="chat">Chat Completions</option>
            <option value="responses">Responses</option>
          </select>
        </label>
        <div className="connection-limits">
          <TokenLimitInput label="上下文容量" min={2048} max={2000000} value={connection.context} disabled={locked} change={(context) => change({ context })} />
          <TokenLimitInput label="最大输出" min={256} max={200000} value={connection.output} disabled={locked} change={(output) => change({ output })} />
        </div>
      </details>
    </section>
  );
}
