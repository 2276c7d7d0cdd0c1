import { Check, ExternalLink, KeyRound, LoaderCircle, Plus } from 'lucide-react';

import { t, translateServiceText } from '../../../shell/messages';
import { isPromptShown } from '../oauth-rules';
import { PlatformHelp } from './PlatformHelp';
import { accountLabel } from './provider-choices';
import type { ProviderCardState } from './use-provider-card';

function Catalogue({ card, engineReady }: { card: ProviderCardState; engineReady: boolean }) {
  const signIn = card.mode === 'oauth';
  const searching = card.search.trim() !== '';
  return (
    <div className="provider-catalogue">
      <p>{signIn ? t('选择下方厂商，在浏览器中登录并授权，无需填写 API Key。') : t('选择密钥所属的厂商，再粘贴 API Key。')}</p>
      <label className="field">
        <span>{t('查找厂商')}</span>
        <input type="search" placeholder={t('名称或 Provider ID')} value={card.search} onChange={(event) => card.setSearch(event.target.value)} />
      </label>
      {!engineReady ? (
        <p>{t('引擎就绪后将加载可接入的厂商。')}</p>
      ) : card.loading && card.providers.length === 0 ? (
        <p>
          <LoaderCircle size={14} className="spin" aria-hidden="true" />
          {t('正在加载厂商…')}
        </p>
      ) : card.choices.length === 0 ? (
        <p>
          {searching
            ? t('没有匹配的厂商，请尝试其他名称。')
            : signIn
              ? t('当前引擎未提供账号登录入口，可使用 API Key 或自定义服务。')
              : t('当前没有可用的 API Key 厂商，可添加自定义服务。')}
        </p>
      ) : (
        <div className="provider-choices" role="group" aria-label={t('选择厂商')}>
          {card.choices.map((choice) => {
            const selected = choice.id === card.selectedID;
            return (
              <button
                key={choice.id}
                type="button"
                className="provider-choice"
                aria-pressed={selected}
                title={choice.id}
                onClick={() => card.selectEntry(choice)}
              >
                <span>{choice.name}</span>
                {signIn && choice.id === 'openai' && choice.oauth.some((method) => /chatgpt/i.test(method.label)) && <small>ChatGPT</small>}
                {choice.connected ? (
                  <small className="provider-connected-mark">
                    <Check size={12} aria-hidden="true" />
                    {t('已接入')}
                  </small>
                ) : (
                  selected && <Check size={12} aria-hidden="true" />
                )}
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}

function Configuration({ card }: { card: ProviderCardState }) {
  const provider = card.selected!;
  const account = card.account;
  const disabled = card.disabled;
  const aliasBlank = card.alias.trim() === '';
  const currentName = account ? accountLabel(account) : '';
  return (
    <div className="provider-configuration">
      <h3>{provider.name}</h3>
      <p>
        {account?.connected ? t('已接入') : t('未配置')} · {t('模型数量：{{count}}', { count: account?.modelCount ?? provider.modelCount })}
      </p>
      {card.helpPlatform && <PlatformHelp platformID={card.helpPlatform} filledForm={false} />}
      <div className="provider-accounts">
        <div className="provider-accounts-heading">
          <h4>{t('此厂商的账号')}</h4>
          <button type="button" className="button" disabled={disabled} onClick={() => card.selectAccount(null)}>
            <Plus size={14} aria-hidden="true" />
            {t('添加账号')}
          </button>
        </div>
        {card.accounts.length > 0 && (
          <div role="group" aria-label={t('选择账号')} className="provider-account-choices">
            {card.accounts.map((entry) => (
              <button key={entry.id} type="button" aria-pressed={entry.id === card.accountID} disabled={disabled} onClick={() => card.selectAccount(entry)}>
                {entry.id === card.accountID && <Check size={12} aria-hidden="true" />}
                {accountLabel(entry)}
              </button>
            ))}
          </div>
        )}
        <label className="field">
          <span>{account ? t('账号别名') : t('新账号别名')}</span>
          <input maxLength={40} placeholder={t('例如：工作、个人、Go 套餐 B')} value={card.alias} disabled={disabled} onChange={(event) => card.setAlias(event.target.value)} />
        </label>
        {account && (
          <button type="button" className="button" disabled={disabled || aliasBlank || card.alias.trim() === currentName} onClick={card.rename}>
            {t('保存别名')}
          </button>
        )}
        <p className="provider-note">{t('每个账号独立保存凭据，可在模型菜单中按别名选择。')}</p>
        {account?.accountError && <p role="alert">{translateServiceText(account.accountError)}</p>}
      </div>
      {card.mode === 'oauth' && provider.oauth.length > 0 && (
        <div className="provider-sign-in">
          <label className="field">
            <span>{t('厂商 OAuth 登录')}</span>
            <select value={card.method?.index ?? 0} disabled={disabled} onChange={(event) => card.chooseMethod(Number(event.target.value))}>
              {provider.oauth.map((method) => (
                <option key={method.index} value={method.index}>
                  {method.label}
                </option>
              ))}
            </select>
          </label>
          {(card.method?.prompts ?? [])
            .filter((prompt) => isPromptShown(prompt, card.values))
            .map((prompt) => (
              <label key={prompt.key} className="field">
                <span>{prompt.message}</span>
                {prompt.type === 'select' ? (
                  <select value={card.values[prompt.key] ?? ''} disabled={disabled} onChange={(event) => card.setInput(prompt.key, event.target.value)}>
                    {(prompt.options ?? []).map((option) => (
                      <option key={option.value} value={option.value}>
                        {option.label}
                      </option>
                    ))}
                  </select>
                ) : (
                  <input
                    maxLength={1000}
                    placeholder={prompt.placeholder}
                    value={card.values[prompt.key] ?? ''}
                    disabled={disabled}
                    onChange={(event) => card.setInput(prompt.key, event.target.value)}
                  />
                )}
              </label>
            ))}
          <button type="button" className="button primary" disabled={disabled || aliasBlank} onClick={card.startSignIn}>
            <ExternalLink size={14} aria-hidden="true" />
            {t('登录 {{provider}}', { provider: provider.name })}
          </button>
        </div>
      )}
      {card.mode === 'api' && provider.apiKey && (
        <form
          className="provider-key-form"
          onSubmit={(event) => {
            event.preventDefault();
            card.saveKey();
          }}
        >
          <label className="field">
            <span>{account?.connected ? t('替换 API Key') : 'API Key'}</span>
            <input
              type="password"
              autoComplete="new-password"
              required
              maxLength={4096}
              value={card.key}
              disabled={disabled}
              onChange={(event) => card.setKey(event.target.value)}
            />
          </label>
          <p className="provider-note">{t('Key 只交给本机官方引擎保存，不会在页面回显。')}</p>
          <button type="submit" className="button primary" disabled={disabled || card.key.trim() === '' || aliasBlank}>
            <KeyRound size={14} aria-hidden="true" />
            {t('保存凭据')}
          </button>
        </form>
      )}
    </div>
  );
}

export function ProviderSelection({ card, engineReady }: { card: ProviderCardState; engineReady: boolean }) {
  return (
    <div className="provider-selection-layout">
      <Catalogue card={card} engineReady={engineReady} />
      {card.selected && <Configuration card={card} />}
    </div>
  );
}
