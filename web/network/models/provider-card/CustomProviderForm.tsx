import { t } from '../../../shell/messages';
import type { ProviderCardState } from './use-provider-card';
import { PlatformHelp } from './PlatformHelp';
import { TokenLimitInput } from '../token-limit-input';

export function CustomProviderForm({ card }: { card: ProviderCardState }) {
  const form = card.form!;
  const connection = form.connection;
  const disabled = card.disabled;
  const savedKeyless = card.selected?.custom?.keyless === true;
  const change = (patch: Partial<typeof connection>) => card.updateForm({ connection: { ...connection, ...patch } });

  return (
    <form
      className="provider-form"
      onSubmit={(event) => {
        event.preventDefault();
        card.saveCustom();
      }}
    >
      <div className="provider-form-heading">
        <h3>{form.editing ? t('编辑自定义 Provider') : t('添加自定义 Provider')}</h3>
        {form.editing && (
          <button
            type="button"
            className="button"
            disabled={disabled}
            onClick={() => {
              card.selectEntry(undefined);
              card.openCustom();
            }}
          >
            {t('添加另一个服务')}
          </button>
        )}
      </div>
      {card.helpPlatform && <PlatformHelp platformID={card.helpPlatform} filledForm />}
      <div className="provider-form-grid">
        <label className="field">
          <span>{t('显示名称')}</span>
          <input required maxLength={80} placeholder="My Provider" value={connection.name} disabled={disabled} onChange={(event) => change({ name: event.target.value })} />
        </label>
        <label className="field">
          <span>{t('Provider ID')}</span>
          <input
            required
            pattern="[a-z][a-z0-9-]{0,59}"
            maxLength={60}
            placeholder="my-provider"
            value={connection.id}
            readOnly={form.editing}
            disabled={disabled}
            onChange={(event) => change({ id: event.target.value })}
          />
          <small>{t('小写字母、数字和短横线；保存后保持不变。')}</small>
        </label>
        <label className="field">
          <span>{t('API 地址')}</span>
          <input
            required
            type="url"
            maxLength={1000}
            placeholder="https://api.example.com/v1"
            value={connection.baseURL}
            disabled={disabled}
            onChange={(event) => change({ baseURL: event.target.value })}
          />
          <small>{t('填写包含 /v1 等前缀的完整基础地址，支持本机 HTTP 服务。')}</small>
        </label>
        <label className="field">
          <span>{t('接口协议')}</span>
          <select
            value={connection.protocol}
            disabled={disabled}
            onChange={(event) => change({ protocol: event.target.value === 'responses' ? 'responses' : 'chat' })}
          >
            <option value="chat">OpenAI Chat Completions</option>
            <option value="responses">OpenAI Responses</option>
          </select>
        </label>
        <label className="field">
          <span>{t('模型 ID（每行一个）')}</span>
          <textarea
            required
            rows={3}
            maxLength={13000}
            placeholder="model-id"
            spellCheck={false}
            value={form.modelText}
            disabled={disabled}
            onChange={(event) => card.updateForm({ modelText: event.target.value })}
          />
          <small>{t('按服务商要求填写精确 ID；可用“ID | 显示名称”设置名称。')}</small>
        </label>
        <label className="checkbox">
          <input
            type="checkbox"
            checked={connection.keyless}
            disabled={disabled}
            onChange={(event) => {
              change({ keyless: event.target.checked });
              card.setKey('');
            }}
          />
          {t('此服务不需要 API Key')}
        </label>
        {!connection.keyless && (
          <label className="field">
            <span>API Key</span>
            <input
              type="password"
              autoComplete="new-password"
              maxLength={4096}
              required={!form.editing || savedKeyless}
              value={card.key}
              disabled={disabled}
              onChange={(event) => card.setKey(event.target.value)}
            />
            <small>{form.editing ? t('留空保留已有 Key；保存后输入框清空。') : t('Key 只交给本机官方引擎保存，不会在页面回显。')}</small>
          </label>
        )}
      </div>
      <details className="provider-limits">
        <summary>{t('上下文容量（可选）')}</summary>
        <TokenLimitInput label="上下文 Token 上限" required min={2048} max={2000000} value={connection.context} disabled={disabled} change={(context) => change({ context })} />
        <TokenLimitInput label="输出 Token 上限" required min={256} max={200000} value={connection.output} disabled={disabled} change={(output) => change({ output })} />
        <p>{t('默认使用保守容量；较小的本地模型请按实际容量调整。')}</p>
      </details>
      <div className="provider-form-actions">
        <button type="submit" className="button primary" disabled={disabled}>
          {t('保存 Provider')}
        </button>
        <button type="button" className="button" disabled={card.busy} onClick={() => card.switchMode('oauth')}>
          {t('取消')}
        </button>
      </div>
    </form>
  );
}
