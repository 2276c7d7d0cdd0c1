import { ExternalLink, LoaderCircle } from 'lucide-react';

import { t, translateServiceText } from '../../../shell/messages';
import type { ModelProvider, OAuthState } from '../model-records';

export interface ProviderSignInProps {
  state: OAuthState;
  provider: ModelProvider | undefined;
  busy: boolean;
  code: string;
  setCode: (code: string) => void;
  open: () => void;
  complete: () => void;
  cancel: () => void;
}

export function ProviderSignIn({ state, provider, busy, code, setCode, open, complete, cancel }: ProviderSignInProps) {
  const needsCode = state.mode === 'code';
  return (
    <div className="provider-oauth" aria-live="polite">
      <h3>{t('正在连接 {{provider}}', { provider: provider?.name ?? state.providerID })}</h3>
      {state.status === 'starting' ? (
        <p>
          <LoaderCircle size={14} className="spin" aria-hidden="true" />
          {t('正在准备厂商登录…')}
        </p>
      ) : (
        <>
          <p>{t('在系统浏览器中完成授权，然后回到这里确认连接。')}</p>
          {state.instructions && <pre>{state.instructions}</pre>}
          {state.url && (
            <>
              <button type="button" className="button" onClick={open}>
                <ExternalLink size={14} aria-hidden="true" />
                {t('打开厂商授权页')}
              </button>
              <label className="field">
                <span>{t('授权链接（也可复制到浏览器）')}</span>
                <input readOnly value={state.url} onFocus={(event) => event.currentTarget.select()} />
              </label>
            </>
          )}
          {needsCode && (
            <label className="field">
              <span>{t('厂商返回的授权码')}</span>
              <input
                type="password"
                autoComplete="off"
                maxLength={8192}
                value={code}
                disabled={state.status !== 'waiting'}
                onChange={(event) => setCode(event.target.value)}
              />
            </label>
          )}
          {state.status === 'saving' ? (
            <p>
              <LoaderCircle size={14} className="spin" aria-hidden="true" />
              {t('正在保存已授权的账号…')}
            </p>
          ) : state.status === 'connecting' ? (
            <p>
              <LoaderCircle size={14} className="spin" aria-hidden="true" />
              {t('正在等待厂商确认…')}
            </p>
          ) : (
            <button type="button" className="button primary" disabled={busy || (needsCode && code.trim() === '')} onClick={complete}>
              {t('已完成授权，连接')}
            </button>
          )}
        </>
      )}
      <button type="button" className="button" disabled={busy || state.status === 'saving'} onClick={cancel}>
        {t('取消登录')}
      </button>
      <p className="provider-note">{t('登录等待最多 10 分钟；取消后不会替换已有凭据。')}</p>
    </div>
  );
}

export function SignInResult({ state }: { state: OAuthState }) {
  const text =
    state.status === 'connected' ? t('账号已接入，可选择模型。') : state.status === 'cancelled' ? t('登录已取消。') : t('登录未完成，请刷新状态后重试。');
  return (
    <div className={`notice${state.status === 'failed' ? ' error' : ''}`} role={state.status === 'failed' ? 'alert' : 'status'}>
      <p>{text}</p>
      {state.message && <p className="provider-note">{translateServiceText(state.message)}</p>}
    </div>
  );
}

