import { ArrowRight, Bot, CircleCheck, CircleDot, LoaderCircle, ShieldCheck } from 'lucide-react';
import { useEffect, useState, type FormEvent } from 'react';

import { apiRequest } from '../shell/api';
import { isDesktop } from '../shell/bridge';
import { LanguageSelector } from '../shell/LanguageSelector';
import { t, translateServiceText } from '../shell/messages';
import { useLanguage } from '../shell/use-language';
import { Button, Field, Wordmark } from '../shell/widgets';
import type { AuthState, SignInMode } from '../records/bootstrap';

export interface SignInScreenProps {
  onLogin: () => void;
}

// Shown untranslated in every language.
const slogan = 'PEOPLE AND AGENTS, ONE WORKSPACE';

const modeTexts: Record<SignInMode, { heading: string; paragraph: string; submit: string }> = {
  setup: { heading: '创建你的工作区', paragraph: '只需初始化一次。之后可以邀请真正的协作伙伴。', submit: '创建工作区' },
  join: { heading: '加入协作空间', paragraph: '用一次性邀请码创建属于你的独立账号。', submit: '加入工作区' },
  login: { heading: '欢迎回到工作区', paragraph: '登录后继续你的会话。', submit: '进入工作区' },
};

// The hyphen is escaped so that the pattern also compiles in the browser's unicode-sets mode,
// where an unescaped "-" at the end of a class is a syntax error and the rule would be dropped.
export const usernamePattern = '[a-z0-9_\\-]{3,30}';

function formTexts(form: HTMLFormElement): Record<string, string> {
  const fields: Record<string, string> = {};
  for (const [name, value] of new FormData(form)) if (typeof value === 'string') fields[name] = value;
  return fields;
}

export function SignInScreen({ onLogin }: SignInScreenProps) {
  useLanguage();
  const [setupRequired, setSetupRequired] = useState(false);
  const [joining, setJoining] = useState(false);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let current = true;
    apiRequest<AuthState>('/auth/state').then(
      (state) => {
        if (current) setSetupRequired(state?.setupRequired === true);
      },
      (failure: unknown) => {
        if (current) setError(failure instanceof Error ? failure.message : String(failure));
      },
    );
    return () => {
      current = false;
    };
  }, []);

  const mode: SignInMode = setupRequired ? 'setup' : joining ? 'join' : 'login';
  const texts = modeTexts[mode];
  const invited = mode !== 'login';

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const fields = formTexts(event.currentTarget);
    setBusy(true);
    setError('');
    try {
      await apiRequest(`/auth/${mode}`, fields);
      onLogin();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setBusy(false);
    }
  };

  const switchMode = () => {
    setJoining((value) => !value);
    setError('');
  };

  return (
    <div className="auth-shell">
      <div className="auth-story">
        <div className="auth-brand">
          <Wordmark />
        </div>
        <div className="auth-copy">
          <span className="eyebrow">{slogan}</span>
          <h1>
            {t('一起，把想法')}
            <br />
            {t('变成')}
            <span>{t('交付。')}</span>
          </h1>
          <p>
            {t('把任务交给 AI，把关键决定留给人。')}
            <br />
            {t('任务自动完成，重要操作由你决定。')}
          </p>
          <div className="journey">
            <span>
              <CircleDot aria-hidden="true" />
              {t('发起任务')}
            </span>
            <i />
            <span>
              <Bot aria-hidden="true" />
              {t('协作执行')}
            </span>
            <i />
            <span>
              <CircleCheck aria-hidden="true" />
              {t('确认交付')}
            </span>
          </div>
        </div>
        <p className="auth-foot">
          {t('{{value1}}OpenCode 驱动 · 可信团队内测', {
            value1: isDesktop ? 'WINDOWS DESKTOP · ' : t('内部 Web 调试 · '),
          })}
        </p>
      </div>
      <div className="auth-form">
        <LanguageSelector />
        <div className="auth-form-inner">
          <span className="eyebrow">YOUR SHARED WORKSPACE</span>
          <h2>{t(texts.heading)}</h2>
          <p>{t(texts.paragraph)}</p>
          <form onSubmit={(event) => void submit(event)}>
            {invited && (
              <Field
                label={mode === 'setup' ? t('本机初始化码') : t('邀请人提供的一次性邀请码')}
                hint={mode === 'setup' ? t('在 .data/setup-code.txt 中查看；不会公开注册。') : t('邀请码 24 小时内有效。')}
              >
                <input name="code" required autoComplete="off" />
              </Field>
            )}
            {invited && (
              <Field label={t('显示名称')}>
                <input name="name" required maxLength={40} placeholder={t('大家怎么称呼你')} />
              </Field>
            )}
            <Field label={t('用户名')}>
              <input
                name="username"
                required
                pattern={usernamePattern}
                autoComplete="username"
                placeholder={t('3–30 位小写字母、数字或下划线')}
              />
            </Field>
            <Field label={t('密码')} hint={t('至少 12 位，不要与其他账号共用。')}>
              <input
                name="password"
                type="password"
                required
                minLength={12}
                maxLength={128}
                autoComplete={invited ? 'new-password' : 'current-password'}
              />
            </Field>
            {error && (
              <p className="error" role="alert">
                {translateServiceText(error)}
              </p>
            )}
            <Button type="submit" variant="primary wide" disabled={busy}>
              {busy ? (
                <LoaderCircle size={17} className="spin" aria-hidden="true" />
              ) : (
                <ArrowRight size={17} aria-hidden="true" />
              )}{' '}
              {t(texts.submit)}
            </Button>
          </form>
          {mode !== 'setup' && (
            <button type="button" className="text-button auth-switch" onClick={switchMode}>
              {joining ? t('已有账号？返回登录') : t('收到邀请？创建独立账号')}
            </button>
          )}
          <div className="security-note">
            <ShieldCheck size={18} aria-hidden="true" />
            {t('仅限可信参与者和专用测试环境。工作目录限制并非安全沙箱。')}
          </div>
        </div>
      </div>
    </div>
  );
}
