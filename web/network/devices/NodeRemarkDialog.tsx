import { useState, type FormEvent } from 'react';

import type { Node } from '../../records/network';
import { t, translateServiceText } from '../../shell/messages';
import { Field, Modal } from '../../shell/widgets';
import { NodeAvatar } from '../node-avatar';
import { isNodeRemark, NODE_NAME_LIMIT } from '../node-profile';
import type { NodeRemarkDialogProps } from '../../workspace/mounts/mount-props';
import '../settings-pages.css';

export function NodeRemarkDialog({ node, busy, failureMessage, save, close }: NodeRemarkDialogProps) {
  const [text, setText] = useState(node.remark ?? '');
  const trimmed = text.trim();
  const blocked = busy || (trimmed !== '' && !isNodeRemark(trimmed));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (blocked) return;
    if (await save(trimmed === '' ? null : trimmed)) close();
  };

  return (
    <Modal title={t('Node 备注名')} subtitle={t('备注只保存在这台机器，不会同步给对方。')} close={() => !busy && close()} className="node-remark-dialog">
      <form onSubmit={submit}>
        <div className="node-profile-preview">
          <NodeAvatar icon={node.icon} name={node.name} />
          <div>
            <strong>{node.name}</strong>
            <p className="muted">{node.remark ? t('当前备注：{{value1}}', { value1: node.remark }) : t('尚未设置本地备注')}</p>
          </div>
        </div>
        <Field label={t('本地备注名')} hint={t('留空保存可删除备注；最多 80 个字符。')}>
          <input value={text} maxLength={NODE_NAME_LIMIT} placeholder={t('例如：设计组工作站')} autoFocus data-autofocus onChange={(event) => setText(event.target.value)} />
        </Field>
        {failureMessage && <p role="alert">{translateServiceText(failureMessage)}</p>}
        <div className="modal-actions">
          <button type="button" className="button" onClick={close}>
            {t('取消')}
          </button>
          <button type="submit" className="button primary" disabled={blocked}>
            {t('保存')}
          </button>
        </div>
      </form>
    </Modal>
  );
}
