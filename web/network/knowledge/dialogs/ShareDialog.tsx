import { ShieldCheck } from 'lucide-react';
import type { FormEvent } from 'react';

import type { KnowledgeBrain } from '../../../records/knowledge';
import { t } from '../../../shell/messages';
import { Button, Modal } from '../../../shell/widgets';
import { KindPill } from '../KindPill';
import type { ShareState } from '../use-library-dialogs';
import type { OperationRunner } from '../use-operation-runner';
import { DialogError } from './DialogError';

export interface ShareDialogProps {
  state: ShareState;
  brains: readonly KnowledgeBrain[];
  change: (state: ShareState) => void;
  submit: (state: ShareState) => void;
  close: () => void;
  runner: OperationRunner;
}

export function brainLabel(brains: readonly KnowledgeBrain[], id: string): string {
  return brains.find((brain) => brain.id === id)?.name || id.slice(0, 8);
}

export function ShareDialog({ state, brains, change, submit, close, runner }: ShareDialogProps) {
  const { busy, error } = runner;
  const count = state.entries.length;
  const subtitle =
    !state.bulk && state.entries[0]
      ? state.entries[0].name
      : state.scopeDescription || t('为此分类当前显示的条目统一设置分享范围。');
  const toggle = (id: string, on: boolean) =>
    change({ ...state, brains: on ? [...state.brains.filter((brain) => brain !== id), id] : state.brains.filter((brain) => brain !== id) });
  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (!busy) submit(state);
  };
  return (
    <Modal title={t('管理分享')} subtitle={subtitle} className="knowledge-share-modal" close={() => !busy && close()}>
      <form className="knowledge-dialog-form" onSubmit={onSubmit}>
        <DialogError text={error} />
        <div className="knowledge-boundary-banner">
          <ShieldCheck size={16} aria-hidden="true" />
          <div>
            {state.bulk && (
              <p>
                <strong>
                  {t('此次仅更新当前筛选下显示的这 {{count}} 条现有条目，不是自动分享规则；之后新建的条目仍默认本机私有。', { count })}
                </strong>
              </p>
            )}
            <p>
              {t('选中的 Brain 及其受信 Node 可按需读取摘要与最新版正文，绝不执行脚本。取消分享会阻止后续取用，已取走的内容无法远程收回。')}
            </p>
          </div>
        </div>
        <section className="knowledge-share-preview" aria-label={t('即将更新的条目范围')}>
          <p className="knowledge-share-summary">
            <span>{t('实际影响条目（{{count}}）', { count })}</span>
            <span>
              {state.brains.length > 0
                ? t('目标：分享给 {{count}} 个 Brain', { count: state.brains.length })
                : t('目标：设为仅本机私有')}
            </span>
          </p>
          <ul>
            {state.entries.map((entry) => (
              <li key={entry.id}>
                <KindPill kind={entry.kind} />
                <span className="knowledge-share-name">{entry.name}</span>
                <small>
                  {entry.category} · {entry.revision.slice(0, 8)}
                </small>
                <small>
                  {entry.sharedBrains.length > 0
                    ? entry.sharedBrains.map((id) => brainLabel(brains, id)).join(', ')
                    : t('仅本机私有')}
                </small>
              </li>
            ))}
          </ul>
        </section>
        {brains.length === 0 ? (
          <p className="muted">{t('尚无可分享的 Brain，请先完成节点连接。')}</p>
        ) : (
          <div className="knowledge-share-brains">
            {brains.map((brain) => (
              <label key={brain.id} className="knowledge-share-brain">
                <input
                  type="checkbox"
                  checked={state.brains.includes(brain.id)}
                  disabled={busy}
                  onChange={(event) => toggle(brain.id, event.target.checked)}
                />
                <span>{brain.name}</span>
                <small>{brain.online ? t('在线') : t('离线')}</small>
              </label>
            ))}
          </div>
        )}
        <div className="modal-actions">
          {state.brains.length > 0 && (
            <Button onClick={() => change({ ...state, brains: [] })} disabled={busy}>
              {t('取消全部分享')}
            </Button>
          )}
          <Button onClick={close} disabled={busy}>
            {t('取消')}
          </Button>
          <Button type="submit" variant="primary" disabled={busy}>
            {t('确认保存分享范围')}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
