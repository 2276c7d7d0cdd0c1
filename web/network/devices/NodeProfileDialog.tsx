import { Upload } from 'lucide-react';
import { useState, type ChangeEvent, type FormEvent } from 'react';

import { t, translateServiceText } from '../../shell/messages';
import { Field, Modal } from '../../shell/widgets';
import { NodeAvatar, NodeIcon } from '../node-avatar';
import { isNodeProfile, NODE_NAME_LIMIT, nodeIconIds, nodeIconLabel } from '../node-profile';
import { nodePictureFromFile, nodePictureRefusal } from './node-picture';
import type { NodeProfileDialogProps } from '../../workspace/mounts/mount-props';
import '../network.css';
import '../settings-pages.css';

export function NodeProfileDialog({ profile, busy, failureMessage, save, close }: NodeProfileDialogProps) {
  const [name, setName] = useState(profile.name);
  const [icon, setIcon] = useState(profile.icon || 'monitor');
  const [pictureError, setPictureError] = useState('');
  const [processing, setProcessing] = useState(false);
  const edited = { name: name.trim(), icon };
  const valid = isNodeProfile(edited);

  const choosePicture = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    setPictureError('');
    const refusal = nodePictureRefusal(file);
    if (refusal) {
      setPictureError(refusal);
      return;
    }
    setProcessing(true);
    try {
      setIcon(await nodePictureFromFile(file));
    } catch (failure) {
      setPictureError(failure instanceof Error ? failure.message : t('无法读取图片。'));
    } finally {
      setProcessing(false);
    }
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || processing || !valid) return;
    if (await save(edited)) close();
  };

  return (
    <Modal title={t('本机')} subtitle={t('给这台机器一个容易辨认的名字和图标。')} close={() => !busy && close()} className="node-profile-dialog">
      <form onSubmit={submit}>
        <div className="node-profile-preview">
          <NodeAvatar icon={icon} name={name} />
          <strong>{name || t('本机')}</strong>
        </div>
        <Field label={t('设备名称')}>
          <input value={name} required maxLength={NODE_NAME_LIMIT} autoFocus data-autofocus disabled={busy} onChange={(event) => setName(event.target.value)} />
        </Field>
        <div className="node-icon-picker" role="group" aria-label={t('选择节点图标')}>
          {nodeIconIds.map((id) => (
            <button
              type="button"
              key={id}
              aria-label={nodeIconLabel(id)}
              aria-pressed={icon === id}
              disabled={busy || processing}
              onClick={() => setIcon(id)}
            >
              <NodeIcon id={id} size={18} />
            </button>
          ))}
        </div>
        <label className="node-picture-upload">
          <Upload size={16} aria-hidden="true" />
          <span>{processing ? t('正在处理图片…') : t('上传图片')}</span>
          <input type="file" accept="image/png,image/jpeg,image/webp" disabled={busy || processing} onChange={(event) => void choosePicture(event)} />
        </label>
        <p className="muted">{t('名称和图标会同步给已配对的机器。')}</p>
        {pictureError && <p role="alert">{translateServiceText(pictureError)}</p>}
        {failureMessage && <p role="alert">{translateServiceText(failureMessage)}</p>}
        <div className="modal-actions">
          <button type="button" className="button" disabled={busy} onClick={close}>
            {t('取消')}
          </button>
          <button type="submit" className="button primary" disabled={busy || processing || !valid}>
            {t('保存')}
          </button>
        </div>
      </form>
    </Modal>
  );
}
