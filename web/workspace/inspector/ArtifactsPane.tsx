// The inspector's deliverables: a workflow's result files by round (with a filter by round), the
// diffs of a task with a quote button each, and the Git changes of the project.
import { FileDiff, Package } from 'lucide-react';
import { useEffect, useState } from 'react';

import { t } from '../../shell/messages';
import { DiffLines } from '../../shell/widgets';
import { useWorkspaceMounts } from '../mounts/mounts';
import type { NodeNameOf, ProjectRecord } from '../mounts/mount-props';
import type { ConversationItem } from '../records/conversation-items';
import { type RoundFilter, conversationDeliverables, shownRounds } from './inspector-deliverables';
import { FileName } from '../../shell/file-name';

export interface ArtifactsPaneProps {
  current: ConversationItem | undefined;
  owner: boolean;
  reviewProject: ProjectRecord | undefined;
  canWrite: boolean;
  disabled: boolean;
  nodeName: NodeNameOf;
  onQuoteDiff: (text: string) => void;
  onOpenFullChanges: (project: ProjectRecord) => void;
  onAttachFileReference: (project: ProjectRecord, path: string) => void;
}

export function ArtifactsPane(props: ArtifactsPaneProps) {
  const { current, owner, reviewProject, canWrite, disabled } = props;
  const { TaskFileLinks, GitChangesSection, diffQuoteText } = useWorkspaceMounts();
  const [filter, setFilter] = useState<RoundFilter>('all');
  useEffect(() => setFilter('all'), [current?.key]);
  const { rounds, artifacts, count } = conversationDeliverables(current);
  const shown = shownRounds(rounds, filter);
  const total = rounds.reduce((sum, round) => sum + round.fileCount, 0);
  const several = rounds.length > 1;
  const task = current?.localTask ? { scope: 'local', id: current.localTask.id } : current?.remote ? { scope: 'remote', id: current.remote.id } : null;
  return (
    <div className="inspector-pane inspector-pane-artifacts">
      {current ? (
        <section className="inspector-section" aria-label={t('会话交付物')}>
          <div className="inspector-section-head">
            <span className="inspector-section-title">
              <Package size={13} aria-hidden /> <strong>{t('会话交付物')}</strong> {count > 0 ? <small>{count}</small> : null}
            </span>
          </div>
          {several ? (
            <div className="inspector-round-pills" role="group" aria-label={t('按轮次筛选交付物')}>
              <button type="button" aria-pressed={filter === 'all'} onClick={() => setFilter('all')}>
                {t('全部轮次')}
                <small className="inspector-round-count">{total}</small>
              </button>
              {rounds.map((round) => (
                <button key={round.round} type="button" aria-pressed={filter === round.round} title={round.prompt || round.label} onClick={() => setFilter(round.round)}>
                  {round.label}
                  <small className="inspector-round-count">{round.fileCount}</small>
                </button>
              ))}
            </div>
          ) : null}
          {current.workflow ? (
            <div className="inspector-deliverable-groups">
              {shown.map((round) => (
                <div key={round.round} className="inspector-deliverable-round" data-round={round.round}>
                  {several ? (
                    <p className="inspector-deliverable-round-head">
                      <strong>{round.label}</strong> <small>{round.prompt}</small>
                    </p>
                  ) : null}
                  {round.groups.length === 0 ? <p className="inspector-note">{t('该轮次暂未产生文件交付物。')}</p> : null}
                  {round.groups.map((group) => (
                    <div key={group.key}>
                      <p className="inspector-deliverable-step">{group.stepTitle}</p>
                      {TaskFileLinks ? (
                        <TaskFileLinks scope={group.scope} taskID={group.taskID} nodeName={props.nodeName} resultsOnly lazy manifest={group.files} />
                      ) : (
                        <ul className="inspector-deliverable-files">
                          {group.files.map((file) => (
                            <li key={file.id}><FileName name={file.name ?? file.id} /></li>
                          ))}
                        </ul>
                      )}
                    </div>
                  ))}
                </div>
              ))}
            </div>
          ) : null}
          {artifacts.length > 0 ? (
            <div className="inspector-artifact-diffs">
              {artifacts.map((artifact) => (
                <details key={artifact.file} className="inspector-artifact-card">
                  <summary>
                    <FileDiff size={13} aria-hidden /> <span><FileName name={artifact.file} /></span> <small>+{artifact.additions}</small>
                    <small> −{artifact.deletions}</small>
                    {canWrite && !disabled && diffQuoteText ? (
                      <button
                        type="button"
                        className="button compact inspector-hunk-quote"
                        title={t('将此文件差异引用到输入框以便追问')}
                        onClick={(event) => {
                          event.preventDefault();
                          props.onQuoteDiff(diffQuoteText({ path: artifact.file, snippet: artifact.patch }));
                        }}
                      >
                        {t('引用')}
                      </button>
                    ) : null}
                  </summary>
                  <DiffLines className="inspector-diff-pre" lines={artifact.patch.replace(/\r\n?/g, '\n').replace(/\n$/, '').split('\n')} />
                </details>
              ))}
            </div>
          ) : null}
          {!current.workflow && task && TaskFileLinks ? <TaskFileLinks scope={task.scope} taskID={task.id} nodeName={props.nodeName} resultsOnly /> : null}
          {count === 0 ? <p className="inspector-note">{t('暂无关联交付物或文件改动')}</p> : null}
        </section>
      ) : null}
      {owner && reviewProject && GitChangesSection ? (
        <GitChangesSection
          project={reviewProject}
          canWrite={canWrite}
          disabled={disabled}
          onOpenFullChanges={props.onOpenFullChanges}
          onQuoteDiff={props.onQuoteDiff}
          onAttachFileReference={props.onAttachFileReference}
        />
      ) : (
        <section className="inspector-section">
          <p className="inspector-note">{t('选择当前工作区后可原位预览 Git 改动。')}</p>
        </section>
      )}
    </div>
  );
}
