import type { KnowledgeEntry } from '../../../records/knowledge';
import { t } from '../../../shell/messages';
import { Button, Modal } from '../../../shell/widgets';
import type { OperationRunner } from '../use-operation-runner';
import { DialogError } from './DialogError';

export interface RemoveDialogProps {
  entry: KnowledgeEntry;
  confirm: (entry: KnowledgeEntry) => void;
  close: () => void;
  runner: OperationRunner;
}

export function RemoveDialog({ entry, confirm, close, runner }: RemoveDialogProps) {
  const { busy, error } = runner;
  return (
    <Modal title={t('移除条目')} subtitle={entry.name} close={() => !busy && close()}>
      <DialogError text={error} />
      <p>
        {entry.kind === 'skill'
          ? t('移除登记并取消分享，原 Skill 文件夹保留。')
          : t('移除此记忆及其历史版本，同时取消分享。')}
      </p>
      <div className="modal-actions">
        <Button onClick={close} disabled={busy}>
          {t('取消')}
        </Button>
        <Button variant="danger" disabled={busy} onClick={() => confirm(entry)}>
          {t('确认移除')}
        </Button>
      </div>
    </Modal>
  );
}
