// The quick dialog in which the owner keeps several saved model connections and switches the
// default model for new tasks between them. Provider accounts hand over to the settings page.
import { Check, CircleDot, Plus, Server } from 'lucide-react';
import { useEffect, useRef } from 'react';

import { t, translateServiceText } from '../../../shell/messages';
import { Modal, useUnsavedChangesGuard } from '../../../shell/widgets';
import type { ModelProvider } from '../model-records';
import { ConnectionFormSection } from './ConnectionFormSection';
import { ConnectionOverview } from './ConnectionOverview';
import { useConnectionsDialog } from './use-connections-dialog';
import type { ModelConnectionsDialogProps } from '../../../workspace/mounts/mount-props';
import '../models.css';
import './connections-dialog.css';

function hostOf(address: string): string {
  try {
    return new URL(address).host;
  } catch {
    return address;
  }
}

export function ModelConnectionsDialog({ onboarding = false, close, changed, advanced }: ModelConnectionsDialogProps) {
  const dialog = useConnectionsDialog({ onboarding, changed });
  const guard = useUnsavedChangesGuard(dialog.form !== null && dialog.dirty, dialog.busy);
  const settings = dialog.settings;
  const locked = dialog.busy || settings?.busy === true;
  const scroll = useRef<HTMLDivElement>(null);

  useEffect(() => {
    scroll.current?.scrollTo?.({ top: 0 });
  }, [dialog.form?.connection.id, dialog.error, dialog.notice]);

  const openEntry = (entry: ModelProvider) => {
    if (entry.custom) guard.request(() => dialog.openForm(entry.custom!));
    else guard.request(advanced);
  };
  const editingID = dialog.form?.editing ? dialog.form.connection.id : null;
  const closeGuarded = () => guard.request(close);

  return (
    <Modal title={onboarding ? t('连接你的模型') : t('模型连接')} subtitle={t('保存不同办公环境的模型服务，需要时随时切换。')} close={closeGuarded} className="connection-settings-modal">
      <div className="connection-layout">
        <nav className="connection-sidebar" aria-label={t('已保存的连接')}>
          <button
            type="button"
            className="connection-overview"
            aria-current={dialog.form === null ? 'page' : undefined}
            onClick={() => guard.request(dialog.closeForm)}
          >
            <CircleDot size={14} aria-hidden="true" />
            {t('当前使用')}
          </button>
          <h3 className="connection-list-heading">
            {t('已保存的连接')} <span>{dialog.saved.length}</span>
          </h3>
          {dialog.saved.map((entry) => (
            <button
              key={entry.id}
              type="button"
              className="connection-item"
              aria-current={editingID === entry.id ? 'page' : undefined}
              onClick={() => openEntry(entry)}
            >
              <Server size={14} aria-hidden="true" />
              <span className="connection-item-text">
                <strong>{entry.accountName ? `${entry.name} · ${entry.accountName}` : entry.name}</strong>
                <small title={entry.custom?.baseURL}>{entry.custom ? hostOf(entry.custom.baseURL) : t('厂商账号')}</small>
              </span>
              {settings?.defaultModel.startsWith(`${entry.id}/`) && <span className="connection-default-tag">{t('默认')}</span>}
            </button>
          ))}
          {settings && dialog.saved.length === 0 && <p className="connection-empty-text">{t('为不同办公环境保存连接，切换时无需重复填写。')}</p>}
          <button
            type="button"
            className="connection-add"
            aria-current={dialog.form !== null && !dialog.form.editing ? 'page' : undefined}
            disabled={locked || !settings}
            onClick={() => guard.request(() => dialog.openForm())}
          >
            <Plus size={14} aria-hidden="true" />
            {t('添加连接')}
          </button>
          <button type="button" className="connection-more" onClick={() => guard.request(advanced)}>
            {t('厂商账号与更多设置')}
          </button>
        </nav>
        <div className="connection-scroll" ref={scroll}>
          {dialog.error && (
            <div className="connection-error" role="alert">
              <span>{translateServiceText(dialog.error)}</span>
              {!settings && (
                <button type="button" className="button" onClick={dialog.reload}>
                  {t('重试')}
                </button>
              )}
            </div>
          )}
          {dialog.notice && (
            <p className="connection-notice" role="status">
              <Check size={14} aria-hidden="true" />
              {dialog.notice}
            </p>
          )}
          {!settings && !dialog.error && (
            <div className="connection-loading" aria-busy="true">
              <span />
              <span />
              <span />
              <p>{t('正在读取…')}</p>
            </div>
          )}
          {settings?.busy && <p className="connection-hint">{t('任务或模型操作进行中，完成后可修改连接；默认模型仍可单独选择。')}</p>}
          {settings && dialog.form && <ConnectionFormSection dialog={dialog} locked={locked} />}
          {settings && !dialog.form && <ConnectionOverview dialog={dialog} addConnection={() => guard.request(() => dialog.openForm())} />}
        </div>
      </div>
      <footer className="connection-footer">
        {onboarding ? (
          <button type="button" className="button connection-later" onClick={closeGuarded}>
            {t('稍后配置')}
          </button>
        ) : (
          <span>{dialog.form ? t('保存配置不会发送模型请求。') : t('可随时从侧栏重新打开。')}</span>
        )}
        <div className="modal-actions">
          {dialog.form ? (
            <>
              <button type="button" className="button" disabled={locked} onClick={() => dialog.save(false)}>
                {t('保存配置')}
              </button>
              <button type="button" className="button primary" disabled={locked} onClick={() => dialog.save(true)}>
                {t('保存并使用')}
              </button>
            </>
          ) : (
            <>
              {settings && dialog.chosen !== settings.defaultModel && (
                <button type="button" className="button primary" disabled={dialog.busy || !dialog.available} onClick={dialog.useChosen}>
                  {t('使用此连接')}
                </button>
              )}
              <button type="button" className="button" onClick={closeGuarded}>
                {t('完成')}
              </button>
            </>
          )}
        </div>
      </footer>
      {guard.confirmation}
    </Modal>
  );
}
