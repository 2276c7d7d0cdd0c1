// What a send that has no usable model offers instead: keep editing, pick a model, set one up, or
// (for the owner of new work that is not locked) let another device run it.
import { t } from '../../shell/messages';
import { Button, Modal } from '../../shell/widgets';
import { type ModelIssue, modelIssueText } from './model-issue';

export interface ModelGuideDialogProps {
  issue: ModelIssue | null;
  owner: boolean;
  canSchedule: boolean;
  busy: boolean;
  /** Closes and gives the composer the focus back. */
  close: () => void;
  schedule: () => void;
  chooseModel: () => void;
  setup: (issue: ModelIssue) => void;
}

function setupLabel(issue: ModelIssue, owner: boolean): string {
  if (issue === 'engine') return '连接诊断';
  return owner ? '添加模型' : '查看模型';
}

export function ModelGuideDialog({ issue, owner, canSchedule, busy, close, schedule, chooseModel, setup }: ModelGuideDialogProps) {
  const text = issue ? modelIssueText(issue, owner) : { title: '模型已可用', description: '返回会话选择模型后，再发送消息。' };
  return (
    <Modal title={t(text.title)} close={close} className="model-guide-dialog">
      <p>{t(text.description)}</p>
      <p className="muted">{t('草稿和附件会保留，配置模型后不会自动发送。')}</p>
      {canSchedule ? <p className="muted">{t('也可以继续自动调度，由其他符合条件的 Node 执行。')}</p> : null}
      <div className="modal-actions">
        <Button onClick={close}>{t('继续编辑')}</Button>
        {canSchedule ? (
          <Button onClick={schedule} disabled={busy}>
            {t('继续自动调度')}
          </Button>
        ) : null}
        {issue === 'selection' ? (
          <Button variant="primary" onClick={chooseModel}>
            {t('选择模型')}
          </Button>
        ) : issue ? (
          <Button variant="primary" onClick={() => setup(issue)}>
            {t(setupLabel(issue, owner))}
          </Button>
        ) : null}
      </div>
    </Modal>
  );
}
