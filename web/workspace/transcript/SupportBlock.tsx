// What a conversation that is not a workflow ran with: the engine's usage, where it came from,
// what it was asked, the file changes it reported, its activity records, and its files (the
// inputs with their transfer state and the results, with their actions).
import { FileText } from 'lucide-react';

import type { TaskActivity, TaskArtifact } from '../../records/task';
import { FileName } from '../../shell/file-name';
import { t, translateServiceText } from '../../shell/messages';
import { ownValue } from '../../shell/own-key';
import { approvalModeLabels } from '../records/labels';
import type { ConversationItem } from '../records/conversation-items';
import { brainExecutionStatusText, taskSummaryText } from '../records/status-texts';
import { formatShortDateTime } from '../messages/short-date';
import { TaskTelemetry } from '../messages/TaskTelemetry';
import { useWorkspaceMounts } from '../mounts/mounts';
import { conversationFileRoute } from './conversation-files';

interface ProjectLike {
  id?: unknown;
  directory?: unknown;
}

export interface SupportBlockProps {
  item: ConversationItem;
  nodeName: (id: string) => string;
  projects: readonly object[];
  activities: TaskActivity[];
}

function isArtifact(value: unknown): value is TaskArtifact {
  return typeof value === 'object' && value !== null && typeof (value as TaskArtifact).file === 'string';
}

export function SupportBlock({ item, nodeName, projects, activities }: SupportBlockProps) {
  const task = item.localTask;
  const brain = item.brainTask;
  const criteria = task?.criteria || brain?.criteria || item.remote?.criteria || '';
  const project = task?.projectID ? (projects as ProjectLike[]).find((entry) => entry.id === task.projectID) : undefined;
  const artifacts = (task ? task.artifacts : (item.remote?.remoteArtifacts ?? [])).filter(isArtifact);
  const approvalMode = task ? ownValue<string>(approvalModeLabels, task.approvalMode) : undefined;
  const { TaskFileLinks } = useWorkspaceMounts();
  const files = conversationFileRoute(item);
  return (
    <div className="transcript-support">
      {task ? <TaskTelemetry task={task} /> : null}
      <details className="execution-record">
        <summary>{t('执行记录')}</summary>
        <dl>
          <dt>{t('来源')}</dt>
          <dd>{nodeName(item.sourceNodeID ?? '')}</dd>
          <dt>{t('创建时间')}</dt>
          <dd>{formatShortDateTime(item.createdAt)}</dd>
          <dt>{t('完成要求')}</dt>
          <dd>{criteria}</dd>
          {task ? (
            <>
              <dt>{t('文件夹')}</dt>
              <dd>{typeof project?.directory === 'string' ? project.directory : ''}</dd>
              <dt>{t('模型 / 审批')}</dt>
              <dd>{`${task.model ?? ''} · ${approvalMode ?? task.approvalMode}`}</dd>
            </>
          ) : null}
          {brain ? (
            <>
              <dt>{t('归属 Brain')}</dt>
              <dd>{brain.brainID}</dd>
              <dt>{t('执行节点')}</dt>
              <dd>{brain.selectedWorkerID ? nodeName(brain.selectedWorkerID) : ''}</dd>
            </>
          ) : null}
        </dl>
        {artifacts.length > 0 ? (
          artifacts.map((artifact, index) => (
            <details key={index} className="artifact">
              <summary>
                <FileText size={14} aria-hidden="true" /> <FileName name={artifact.file} /> +{artifact.additions} −{artifact.deletions}
              </summary>
              <pre>{artifact.patch}</pre>
            </details>
          ))
        ) : (
          <p className="muted">{t('尚无官方文件差异，请结合执行记录与实际文件查看结果。')}</p>
        )}
        {(brain?.executions ?? []).map((execution) => (
          <div key={execution.executionID} className="brain-execution">
            <span>{`${t('第{{count}}次 ·', { count: execution.attempt })} ${nodeName(execution.workerNodeID)} · ${brainExecutionStatusText(execution.status)}`}</span>
            <p>{taskSummaryText(execution.summary, execution.status)}</p>
          </div>
        ))}
        {activities.map((activity) => (
          <div key={activity.id} className="task-activity">
            <span>{translateServiceText(activity.text)}</span> <time>{formatShortDateTime(activity.at)}</time>
          </div>
        ))}
      </details>
      {TaskFileLinks && files ? (
        <TaskFileLinks key={item.key} scope={files.scope} taskID={files.taskID} revision={files.revision} nodeName={nodeName} />
      ) : null}
    </div>
  );
}
