// The workspace's narrow navigation rail: attention, devices and models, knowledge, project files
// and model connections, with live badges and the popovers that explain them.
import { FolderOpen, LibraryBig, ListChecks, MonitorCog, Plug, TriangleAlert } from 'lucide-react';
import { useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';

import { t } from '../../shell/messages';
import { formatTokenRate, modelActivityRates, modelActivityState } from '../model-activity';
import type { ActivityPopoverKind } from './ActivityPopovers';
import { useKnowledgeDismissals } from './knowledge-dismissals';
import { modelStateTexts } from './model-state-texts';
import { asActivitySnapshot, type LocalFileActivityEntry, type LocalFileActivitySource } from './node-activity-records';
import { OperationBadge, type OperationBadgeProps } from './OperationBadge';
import { fileOperations, knowledgeOperations } from './operations';
import { useRailSignals } from './rail-signals';
import { useNodeActivity } from './use-node-activity';
import type { NodeActivityPanelProps as NodeActivityPanelSlotProps } from '../../workspace/mounts/mount-props';
import { lazyView } from '../../shell/lazy-view';
import './activity.css';

// Drawn only while one is open, so their module loads with the first one (or the idle prefetch).
const ActivityPopovers = lazyView(() => import('./ActivityPopovers').then((module) => module.ActivityPopovers), 'none');

interface OpenPopover {
  kind: ActivityPopoverKind;
  anchor: HTMLElement;
  identity: string;
}

export interface NodeActivityPanelProps extends NodeActivityPanelSlotProps {
  /** The page's file reads and saves; without it the project files entry carries no badge. */
  fileActivity?: LocalFileActivitySource;
}

const noFiles: readonly LocalFileActivityEntry[] = Object.freeze([]);
// The identity each file store last served, so that a panel mounted for another identity clears it.
const fileStoreIdentity = new WeakMap<LocalFileActivitySource, string>();
const noSubscription = () => () => {};
const deviceViews = new Set(['network', 'models', 'execution', 'diagnostics']);

interface UtilityEntryProps {
  icon: ReactNode;
  title: string;
  name: string;
  current: boolean;
  open: () => void;
  badge: OperationBadgeProps;
}

function UtilityEntry({ icon, title, name, current, open, badge }: UtilityEntryProps) {
  return (
    <div className="rail-entry">
      <button
        type="button"
        className="workbench-rail-btn utility-nav-entry activity-utility"
        title={title}
        aria-label={name}
        aria-current={current ? 'page' : undefined}
        onClick={open}
      >
        {icon}
      </button>
      <OperationBadge {...badge} />
    </div>
  );
}

export function NodeActivityPanel(props: NodeActivityPanelProps) {
  return props.activity ? <ActivityRailPanel {...props} activity={props.activity} /> : <PolledActivityPanel {...props} />;
}

/** The panel alone, polling the report itself: only a panel handed no report runs the poll and its clock. */
function PolledActivityPanel(props: NodeActivityPanelProps) {
  const polled = useNodeActivity(props.identity, props.owner);
  return <ActivityRailPanel {...props} activity={polled} />;
}

function ActivityRailPanel(props: NodeActivityPanelProps & { activity: NonNullable<NodeActivityPanelProps['activity']> }) {
  const { identity, owner, connected, network, attentionItems, view, fileActivity, activity } = props;
  const { visible, now } = activity;
  const snapshot = owner ? asActivitySnapshot(activity.snapshot) : null;

  const files = useSyncExternalStore(
    fileActivity?.subscribe ?? noSubscription,
    fileActivity?.getSnapshot ?? (() => noFiles),
    fileActivity?.getSnapshot ?? (() => noFiles),
  );
  const dismissals = useKnowledgeDismissals(identity, owner, snapshot);
  const attentionKeys = useMemo(() => attentionItems.map((item) => ({ key: String(item.key ?? '') })), [attentionItems]);
  const signals = useRailSignals({ identity, visible, connected, network, attentionItems: attentionKeys, now });
  const [popover, setPopover] = useState<OpenPopover | null>(null);

  // A new user or Node starts with nothing of the previous one's, also when the workspace
  // remounts the panel for the new identity.
  useEffect(() => {
    if (fileActivity) {
      const previous = fileStoreIdentity.get(fileActivity);
      if (previous !== undefined && previous !== identity) fileActivity.clear();
      fileStoreIdentity.set(fileActivity, identity);
    }
    setPopover(null);
  }, [identity, fileActivity]);

  useEffect(() => {
    if (!owner || !visible) setPopover(null);
  }, [owner, visible]);

  const knowledgeItems = owner ? knowledgeOperations(snapshot, now, dismissals.keys) : [];
  const fileItems = owner ? fileOperations(files) : [];
  const modelState = modelActivityState(snapshot?.models ?? null, activity.loading);
  const outputRate = modelActivityRates(snapshot?.models ?? null).outputTokensPerSecond;
  const failedCalls = snapshot?.models?.counts?.failed ?? 0;

  const toggle = (kind: ActivityPopoverKind) => (anchor: HTMLElement) => {
    dismissals.clearFailure();
    setPopover((open) => (open?.kind === kind ? null : { kind, anchor, identity }));
  };
  const closePopover = (returnFocus: boolean) => {
    const anchor = popover?.anchor;
    setPopover(null);
    if (returnFocus && anchor?.isConnected) anchor.focus({ preventScroll: true });
  };
  const shown = popover && owner && visible && popover.identity === identity ? popover : null;
  const attentionCount = attentionItems.length;

  return (
    <nav className="node-activity-panel workbench-rail" aria-label={t('活动导航')}>
      {props.topSlot}
      <div className="rail-entry">
        <button
          type="button"
          className="workbench-rail-btn utility-nav-entry"
          title={t('待办中心')}
          aria-label={attentionCount > 0 ? `${t('待办中心')} · ${attentionCount}` : t('待办中心')}
          aria-current={view === 'attention' ? 'page' : undefined}
          onClick={props.openAttention}
        >
          <ListChecks size={18} aria-hidden="true" />
          {attentionCount > 0 && (
            <span className={`attention-count${signals.bounce ? ' activity-bounce' : ''}`} aria-hidden="true">
              {attentionCount}
            </span>
          )}
        </button>
      </div>
      <div className="rail-entry">
        <button
          type="button"
          className={`workbench-rail-btn utility-nav-entry${signals.flash ? ' activity-device-change' : ''}`}
          title={t('设备与模型')}
          aria-label={t('设备与模型')}
          aria-current={deviceViews.has(view) ? 'page' : undefined}
          onClick={props.openDevices}
        >
          <MonitorCog size={18} aria-hidden="true" />
          {signals.running && <span className="activity-device-running" title={t('设备执行中')} />}
        </button>
      </div>
      {owner && (
        <UtilityEntry
          icon={<LibraryBig size={18} aria-hidden="true" />}
          title={t('技能与记忆')}
          name={t('知识')}
          current={view === 'knowledge'}
          open={props.openKnowledge}
          badge={{ items: knowledgeItems, label: t('查看知识活动'), open: toggle('knowledge'), expanded: shown?.kind === 'knowledge', paused: !visible }}
        />
      )}
      {owner && (
        <UtilityEntry
          icon={<FolderOpen size={18} aria-hidden="true" />}
          title={t('项目文件')}
          name={t('项目文件')}
          current={false}
          open={props.openProjectFiles}
          badge={{ items: fileItems, label: t('查看文件活动'), open: toggle('files'), expanded: shown?.kind === 'files', paused: !visible }}
        />
      )}
      <div className="workbench-rail-bottom">
        {owner && (
          <button
            type="button"
            className="sidebar-model-metrics workbench-rail-rate"
            data-state={modelState}
            title={`${t('此Node的模型活动')} · ${t(modelStateTexts[modelState].label)}`}
            aria-label={t('查看模型活动')}
            aria-expanded={shown?.kind === 'models'}
            aria-haspopup="dialog"
            onClick={(event) => toggle('models')(event.currentTarget)}
          >
            <span className={`rail-rate-value${outputRate === null ? ' unknown' : ''}`}>
              {outputRate === null ? '—' : `≈${formatTokenRate(outputRate)}`}
            </span>
            <small>t/s</small>
            {failedCalls > 0 && <TriangleAlert size={10} className="rail-rate-warning" aria-label={t('有任务失败')} />}
          </button>
        )}
        {owner && (
          <button
            type="button"
            className="workbench-rail-btn utility-nav-entry"
            title={t('模型连接')}
            aria-label={t('模型连接')}
            onClick={props.openConnections}
          >
            <Plug size={18} aria-hidden="true" />
          </button>
        )}
        {props.bottomSlot}
      </div>
      {shown && (
        <ActivityPopovers
          kind={shown.kind}
          anchor={shown.anchor}
          close={closePopover}
          snapshot={snapshot}
          modelState={modelState}
          knowledgeItems={knowledgeItems}
          dismissKnowledge={dismissals.dismiss}
          knowledgeDismissFailed={dismissals.failed}
          fileItems={fileItems}
          dismissFile={(id) => fileActivity?.dismiss(id)}
        />
      )}
    </nav>
  );
}
