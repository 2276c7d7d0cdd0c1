// The approvals and questions an execution waits on, answered to the local service for a local
// task or through the remote task's control request for a task sent to another device.
import { MessageCircleQuestion, ShieldAlert } from 'lucide-react';
import type { FormEvent } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import { approvalDetail, type ExecutionQuestion } from '../../records/task';
import { apiRequest } from '../../shell/api';
import { apiPath } from '../../shell/api-path';
import { t } from '../../shell/messages';
import { Button, Field } from '../../shell/widgets';
import { controlRemoteTask, WRITE_TIMEOUT_MS } from '../requests/send-message';
import { executionApprovals, executionQuestions, questionAnswers, requestRights, type ExecutionSubject } from './request-rights';

export interface ExecutionRequestsProps extends ExecutionSubject {
  data: Pick<Bootstrap, 'user'>;
  busy: boolean;
  perform: (action: () => Promise<unknown>) => Promise<boolean>;
  /** The transcript also closes the question inputs when the conversation is read-only. */
  canWrite?: boolean;
}

export const ANSWER_LIMIT = 4000;
const writeLimit = { timeoutMilliseconds: WRITE_TIMEOUT_MS };
const remoteDependencies = { api: apiRequest, translate: (text: string) => t(text) };

function optionsHint(question: ExecutionQuestion['questions'][number]): string | undefined {
  const options = question.options ?? [];
  if (options.length === 0) return undefined;
  return options.map((option) => `${option.label}：${option.description ?? ''}`).join('；');
}

export function ExecutionRequests({ local, remote, data, busy, perform, canWrite = true }: ExecutionRequestsProps) {
  const subject = { local, remote };
  const rights = requestRights(subject, data.user);
  const pending = Boolean(!local && remote?.controlPending);
  // `kind` names both the local route ("permissions", "questions") and the remote action.
  const reply = (kind: 'permission' | 'question', requestID: string, body: Record<string, unknown>) =>
    void perform(() =>
      local
        ? apiRequest(apiPath`/tasks/${local.id}/${`${kind}s`}/${requestID}`, body, writeLimit)
        : controlRemoteTask(remoteDependencies, { key: '', remote }, data.user, { kind, requestID, ...body }),
    );

  const answerApproval = (approvalID: string, value: 'reject' | 'once') => reply('permission', approvalID, { reply: value });

  const submitQuestion = (event: FormEvent<HTMLFormElement>, question: ExecutionQuestion) => {
    event.preventDefault();
    const answers = questionAnswers(event.currentTarget, question);
    reply('question', question.id, { answers });
  };

  return (
    <>
      {executionApprovals(subject).map((approval) => (
        <section key={approval.id} className="chat-approval" aria-label={t('需要你的批准')}>
          <h3>
            <ShieldAlert size={16} aria-hidden="true" />
            {t('需要你的批准')}
          </h3>
          <p>{approval.permission}</p>
          <pre>{approvalDetail(approval)}</pre>
          {rights.approve ? (
            <div className="chat-approval-actions" role="group">
              <Button disabled={busy || pending} onClick={() => answerApproval(approval.id, 'reject')}>
                {t('拒绝')}
              </Button>
              <Button variant="primary" disabled={busy || pending} onClick={() => answerApproval(approval.id, 'once')}>
                {t('仅本次允许')}
              </Button>
            </div>
          ) : (
            <p className="muted">{t('等待指定审批人处理。')}</p>
          )}
        </section>
      ))}
      {executionQuestions(subject).map((question) => (
        <form key={question.id} className="chat-approval" aria-label={t('补充一点信息')} onSubmit={(event) => submitQuestion(event, question)}>
          <h3>
            <MessageCircleQuestion size={16} aria-hidden="true" />
            {t('补充一点信息')}
          </h3>
          {question.questions.map((entry, index) => (
            <Field key={index} label={entry.question} hint={optionsHint(entry)}>
              <input name={`answer-${index}`} required maxLength={ANSWER_LIMIT} disabled={!rights.answer || !canWrite || busy} />
            </Field>
          ))}
          <Button type="submit" variant="primary" disabled={busy || !rights.answer || !canWrite || pending}>
            {t('回复')}
          </Button>
        </form>
      ))}
    </>
  );
}
