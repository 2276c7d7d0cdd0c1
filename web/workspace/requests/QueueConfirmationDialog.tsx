// The question asked before work is added to a device whose queue is already crowded. The
// submission waits on the answer; closing the dialog or leaving the workspace counts as "no".
import { type ReactNode, useCallback, useEffect, useRef, useState } from 'react';

import type { QueueConfirmation } from '../../shell/api';
import { t } from '../../shell/messages';
import { Button, Modal } from '../../shell/widgets';
import type { ConfirmQueue } from './queue-confirmation';

interface OpenQuestion extends QueueConfirmation {
  title: string;
  resolve: (confirmed: boolean) => void;
}

export function useQueueConfirmation(): { confirmQueue: ConfirmQueue; dialog: ReactNode } {
  const [question, setQuestion] = useState<OpenQuestion | null>(null);
  const confirmQueue = useCallback<ConfirmQueue>(
    (confirmation, title) => new Promise<boolean>((resolve) => setQuestion({ ...confirmation, title, resolve })),
    [],
  );
  const questionRef = useRef(question);
  questionRef.current = question;
  useEffect(() => () => questionRef.current?.resolve(false), []);

  const answer = (confirmed: boolean) => {
    question?.resolve(confirmed);
    setQuestion(null);
  };
  const dialog = question ? (
    <Modal title={t('队列任务较多')} subtitle={question.name} close={() => answer(false)}>
      <p>{t('该 Node「{{name}}」已有 {{count}} 个任务堆积，是否继续提交任务？', { name: question.name, count: question.count })}</p>
      {question.title ? <p className="muted">{question.title}</p> : null}
      <p className="muted">{t('默认在 10 个任务时提醒。继续提交后，任务会按队列顺序等待执行。')}</p>
      <div className="modal-actions">
        <Button onClick={() => answer(false)}>{t('取消')}</Button>
        <Button variant="primary" onClick={() => answer(true)}>
          {t('继续提交')}
        </Button>
      </div>
    </Modal>
  ) : null;
  return { confirmQueue, dialog };
}
