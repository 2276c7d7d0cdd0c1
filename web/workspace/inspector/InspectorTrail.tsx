// The selected conversation's trail in the inspector: a status strip, the transfer recovery
// controls, and the journey trail narrowed to the filtered device.
import { t } from '../../shell/messages';
import type { ConversationActivity } from '../workflow/conversation-activity';
import { JourneyTrail } from '../journey/JourneyTrail';
import type { RouteFilesState } from '../journey/transfers';
import { useWorkspaceMounts } from '../mounts/mounts';
import type { NodeNameOf } from '../mounts/mount-props';
import { filterJourney, filterTransfers, trailHasContent } from './inspector-activity';

export interface InspectorTrailProps {
  activity: ConversationActivity;
  files: readonly RouteFilesState[];
  filterNodeID: string | null;
  localNodeID: string | null;
  nodeName: NodeNameOf;
  clearFilter: () => void;
}

export function InspectorTrail({ activity, files, filterNodeID, localNodeID, nodeName, clearFilter }: InspectorTrailProps) {
  const { TaskFileRecovery } = useWorkspaceMounts();
  const { summary, conversationKey } = activity;
  const journey = filterJourney(activity.journey, filterNodeID, localNodeID);
  const transfers = filterTransfers(summary.transfers, filterNodeID, localNodeID);
  return (
    <section className="inspector-section inspector-trail-section" data-activity-identity={journey.identityIndex}>
      <p className="inspector-status-strip" data-tone={summary.tone}>
        <span className="inspector-status-dot" aria-hidden />
        <strong>{summary.label}</strong>
        {summary.detail ? <small>{summary.detail}</small> : null}
      </p>
      {TaskFileRecovery ? <TaskFileRecovery states={files} /> : null}
      {trailHasContent(journey, transfers) ? (
        <JourneyTrail journey={journey} nodeName={nodeName} identityKey={conversationKey} files={transfers} />
      ) : (
        <div className="inspector-filter-empty">
          <p className="inspector-note">{t('此设备暂未参与当前会话的执行或传输')}</p>
          <button type="button" className="text-button" onClick={clearFilter}>
            {t('显示全部')}
          </button>
        </div>
      )}
    </section>
  );
}
