// The "模型接入" card: sign in to a provider account, paste a provider's API key (several named
// accounts per provider) or add a custom OpenAI-compatible service; lists and removes saved ones.
import { Check, KeyRound, LogIn, Plug, Plus, Server, Trash2 } from 'lucide-react';
import { useRef, type KeyboardEvent } from 'react';

import { t, translateServiceText } from '../../../shell/messages';
import { connectionModes, type ConnectionMode } from '../model-records';
import { providerPlatforms } from '../provider-platforms';
import { CustomProviderForm } from './CustomProviderForm';
import { accountLabel } from './provider-choices';
import { ProviderSelection } from './ProviderSelection';
import { ProviderSignIn, SignInResult } from './ProviderSignIn';
import { useProviderCard, type ProviderCardProps } from './use-provider-card';

const modeTabs: Record<ConnectionMode, { title: string; hint: string; Icon: typeof LogIn }> = {
  oauth: { title: '账号登录', hint: '使用已有厂商账号', Icon: LogIn },
  api: { title: 'API Key', hint: '粘贴厂商提供的密钥', Icon: KeyRound },
  custom: { title: '自定义服务', hint: '兼容接口或本机模型', Icon: Server },
};

export function ProviderConnectionCard(props: ProviderCardProps) {
  const card = useProviderCard(props);
  const tabs = useRef<Partial<Record<ConnectionMode, HTMLButtonElement | null>>>({});
  const hasSaved = card.saved.length > 0;
  const showForm = !hasSaved || card.expanded || card.active;
  const tabsDisabled = card.active || card.busy;
  const chipSelected = card.form ? card.selectedID : card.accountID;

  const moveTab = (event: KeyboardEvent) => {
    const index = connectionModes.indexOf(card.mode);
    const target =
      event.key === 'ArrowRight'
        ? connectionModes[(index + 1) % connectionModes.length]
        : event.key === 'ArrowLeft'
          ? connectionModes[(index + connectionModes.length - 1) % connectionModes.length]
          : event.key === 'Home'
            ? 'oauth'
            : event.key === 'End'
              ? 'custom'
              : undefined;
    if (!target) return;
    event.preventDefault();
    card.switchMode(target);
    tabs.current[target]?.focus();
  };

  const finished = card.signIn && !card.active ? card.signIn : null;
  const showRemoval =
    !card.active &&
    card.removalTarget !== undefined &&
    !(card.form && !card.form.editing) &&
    (card.removalTarget.connected || card.removalTarget.custom !== null || card.removalTarget.account !== undefined);

  return (
    <section className="settings-card provider-settings">
      <header className="provider-header">
        <h2>
          <Plug size={18} aria-hidden="true" />
          {t('模型接入')}
        </h2>
        {hasSaved && (
          <button type="button" className="button" disabled={card.active || card.busy} onClick={card.toggleExpanded}>
            {card.expanded || card.active ? t('收起接入表单') : t('添加或管理连接')}
          </button>
        )}
      </header>
      <p>{t('选择接入方式，连接后即可在会话中选择模型。')}</p>
      {card.error && (
        <div className="error" role="alert">
          <span>{translateServiceText(card.error)}</span>
          <button type="button" className="button" disabled={!props.engineReady || card.busy} onClick={card.reloadProviders}>
            {t('重新加载厂商')}
          </button>
        </div>
      )}
      {hasSaved && (
        <div className="provider-connected" role="group" aria-label={t('已接入的 Provider')}>
          {card.saved.map((entry) => (
            <button key={entry.id} type="button" className="provider-chip" aria-pressed={entry.id === chipSelected} onClick={() => card.pickChip(entry)}>
              {entry.connected && <Check size={12} aria-hidden="true" />}
              <span>{entry.custom ? entry.name : `${entry.name} · ${accountLabel(entry)}`}</span>
              <small>{entry.modelCount}</small>
            </button>
          ))}
        </div>
      )}
      {card.savedNotice && <p role="status">{t('连接已保存，可在会话中选择模型。')}</p>}
      {showForm && (
        <div className="provider-form-area">
          <div className="provider-modes" role="tablist" aria-label={t('接入方式')} onKeyDown={moveTab}>
            {connectionModes.map((mode) => {
              const { title, hint, Icon } = modeTabs[mode];
              return (
                <button
                  key={mode}
                  ref={(element) => {
                    tabs.current[mode] = element;
                  }}
                  type="button"
                  role="tab"
                  aria-selected={card.mode === mode}
                  tabIndex={card.mode === mode ? 0 : -1}
                  disabled={tabsDisabled}
                  onClick={() => card.switchMode(mode)}
                >
                  <Icon size={16} aria-hidden="true" />
                  <strong>{t(title)}</strong>
                  <small>{t(hint)}</small>
                </button>
              );
            })}
          </div>
          {card.mode !== 'oauth' && (
            <div className="provider-shortcuts" role="group" aria-label={t('常用平台')}>
              <span aria-hidden="true">{t('常用平台')}</span>
              {providerPlatforms.map((platform) => (
                <button
                  key={platform.id}
                  type="button"
                  aria-pressed={card.helpPlatform === platform.id}
                  disabled={card.shortcutsDisabled}
                  onClick={() => card.shortcut(platform.id)}
                >
                  {t(platform.label)}
                </button>
              ))}
              <button type="button" disabled={card.shortcutsDisabled} onClick={() => card.shortcut('custom')}>
                <Plus size={14} aria-hidden="true" />
                {t('OpenAI 兼容服务')}
              </button>
            </div>
          )}
          <div role="tabpanel" className="provider-panel">
            {card.signIn && card.active ? (
              <ProviderSignIn
                state={card.signIn}
                provider={card.providers.find((provider) => provider.id === card.signIn!.providerID)}
                busy={card.busy}
                code={card.code}
                setCode={card.setCode}
                open={card.openAuthorisation}
                complete={card.completeSignIn}
                cancel={card.cancelSignIn}
              />
            ) : (
              <>
                {finished && <SignInResult state={finished} />}
                {card.form ? <CustomProviderForm card={card} /> : <ProviderSelection card={card} engineReady={props.engineReady} />}
                {showRemoval && (
                  <div className="provider-remove">
                    {card.confirmRemove ? (
                      <>
                        <span>{t('确认移除此 Provider 的连接？')}</span>
                        <button type="button" className="button danger" disabled={card.busy} onClick={card.remove}>
                          {t('确认移除')}
                        </button>
                        <button type="button" className="button" onClick={() => card.setConfirmRemove(false)}>
                          {t('取消')}
                        </button>
                      </>
                    ) : (
                      <button type="button" className="button danger" disabled={card.disabled} onClick={() => card.setConfirmRemove(true)}>
                        <Trash2 size={14} aria-hidden="true" />
                        {t('移除连接')}
                      </button>
                    )}
                  </div>
                )}
              </>
            )}
          </div>
        </div>
      )}
      <footer className="provider-note">{t('保存或登录不会自动测试模型；实际可用模型和额度由厂商账号决定。')}</footer>
    </section>
  );
}
