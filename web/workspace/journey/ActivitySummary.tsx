// One conversation's activity line: while work runs it says what runs where with its live paths;
// when the work ends it confirms "已完成" and folds into a one-line "过程记录".
import { AlertCircle, CheckCircle2, ChevronRight, Clock3, Orbit } from 'lucide-react';
import { type ReactNode, type Ref, useRef } from 'react';

import { t } from '../../shell/messages';
import './journey.css';
import { useActivityPhase } from './activity-phase';
import type { ActivitySummaryRecord, ActivityTone } from './activity-summary';
import type { Journey, JourneyStage } from './journey';
import { JourneyConnection, JourneyDevice, JourneyWire } from './JourneyPaths';
import { useOpenActivityLine } from './open-activity';
import { useTransferPulses } from './transfer-pulses';

export interface ActivitySummaryProps {
  summary: ActivitySummaryRecord;
  journey: Journey;
  nodeName: (id: string) => string;
  identityKey: string;
  expanded: boolean;
  toggle: () => void;
  processID: string;
  triggerRef?: Ref<HTMLButtonElement>;
  live?: boolean;
  actions?: ReactNode;
}

const MAX_PATHS = 3;

const currentExecutions = (journey: Journey) => journey.stages.filter((stage) => stage.kind === 'execution' && !stage.historical);

/** A completed journey that cannot settle says which of its stages still needs looking at. */
export function adjustedSummary(summary: ActivitySummaryRecord, journey: Journey, live: boolean): { tone: ActivityTone; label: string } {
  const open = journey.stages.filter((stage) => !stage.historical && stage.state !== 'complete');
  if (!live || journey.historical || !journey.completed || journey.canSettle || summary.tone !== 'settled' || open.length === 0) {
    return { tone: summary.tone, label: summary.label };
  }
  const has = (state: JourneyStage['state']) => open.some((stage) => stage.state === state);
  if (has('failed')) return { tone: 'attention', label: t('需要检查执行结果') };
  if (has('unknown')) return { tone: 'unavailable', label: t('状态待确认') };
  if (has('active')) return { tone: 'active', label: t('执行中') };
  return { tone: 'waiting', label: t('等待处理') };
}

function LivePaths({ journey, nodeName, pulses }: { journey: Journey; nodeName: (id: string) => string; pulses: ReadonlyMap<string, number> }) {
  const { connections } = journey;
  if (connections.length > 0) {
    return (
      <div className="journey-live-paths">
        {connections.slice(0, MAX_PATHS).map((edge) => (
          <JourneyConnection key={edge.key} edge={edge} journey={journey} nodeName={nodeName} pulse={pulses.get(edge.key)} />
        ))}
        {connections.length > MAX_PATHS ? <span className="journey-more-paths">{t('另有 {{count}} 条路径', { count: connections.length - MAX_PATHS })}</span> : null}
      </div>
    );
  }
  const active = currentExecutions(journey).find((stage) => stage.state === 'active');
  if (active?.fromNodeID && active.nodeID && active.fromNodeID !== active.nodeID) {
    return (
      <div className="journey-live-paths">
        <span className="journey-path" data-state="active">
          <JourneyDevice id={active.fromNodeID} nodeName={nodeName} executing={false} />
          <JourneyWire state="active" />
          <JourneyDevice id={active.nodeID} nodeName={nodeName} executing />
        </span>
      </div>
    );
  }
  const executing = journey.devices.filter((device) => device.executing).slice(0, MAX_PATHS);
  if (executing.length === 0) return null;
  return (
    <div className="journey-live-paths">
      {executing.map((device) => (
        <span key={device.id} className="journey-path" data-state="active">
          <JourneyDevice id={device.id} nodeName={nodeName} executing />
        </span>
      ))}
    </div>
  );
}

function ToneIcon({ tone, canSettle }: { tone: ActivityTone; canSettle: boolean }) {
  if (tone === 'attention' || tone === 'unavailable') return <AlertCircle size={14} aria-hidden="true" />;
  if (canSettle) return <CheckCircle2 size={14} aria-hidden="true" />;
  if (tone === 'active') return <Orbit size={14} aria-hidden="true" className="activity-orbit" />;
  return <Clock3 size={14} aria-hidden="true" />;
}

export function ActivitySummary({ summary, journey, nodeName, identityKey, expanded, toggle, processID, triggerRef, live = true, actions }: ActivitySummaryProps) {
  const section = useRef<HTMLElement>(null);
  const { tone, label } = adjustedSummary(summary, journey, live);
  const { phase, folding, archivedNow } = useActivityPhase(journey, { ...summary, tone }, live, expanded, processID, section);
  const pulses = useTransferPulses(journey, summary.transfers, live);
  useOpenActivityLine(section, expanded);
  const settled = tone === 'settled';
  const liveLine = live && !settled;
  const troubled = tone === 'attention' || tone === 'unavailable';

  let meta = '';
  if (phase === 'confirming') {
    const completedStages = currentExecutions(journey).filter((stage) => stage.state === 'complete').length;
    if (summary.transfers.length > 0) meta = t('{{count}} 项传输', { count: summary.transfers.length });
    else if (completedStages > 0) meta = t('已完成 {{count}} 个阶段', { count: completedStages });
  } else if (liveLine) meta = summary.detail;
  else if (tone === 'attention') meta = label;

  const shownLabel = phase === 'confirming' ? t('已完成') : liveLine ? label : t('执行过程');

  return (
    <section
      ref={section}
      className={`conversation-activity${phase === 'quiet' ? ' journey-archive' : ''}`}
      aria-label={t('任务进展')}
      data-tone={tone}
      data-live={liveLine}
      data-activity-identity={journey.identityIndex}
      data-identity-key={identityKey}
      data-phase={phase}
      data-expanded={expanded}
      data-folding={folding}
      data-archived-now={archivedNow}
    >
      <div className="activity-line">
        <button type="button" className="activity-toggle conversation-activity-toggle" aria-expanded={expanded} aria-controls={processID} ref={triggerRef} onClick={toggle}>
          {phase === 'quiet' ? (
            <>
              <span className="activity-record-label">{t('过程记录')}</span>
              {troubled ? <span className="activity-label">{label}</span> : null}
              {journey.handoffCount !== undefined ? (
                <span className="activity-meta">
                  {'· '}
                  {t('{{count}} 次交接', { count: journey.handoffCount })}
                </span>
              ) : null}
            </>
          ) : (
            <>
              <span className="activity-icon">{phase === 'confirming' ? <CheckCircle2 size={14} aria-hidden="true" /> : <ToneIcon tone={tone} canSettle={journey.canSettle} />}</span>
              <span className="activity-label" title={label}>
                {shownLabel}
              </span>
              {meta ? <span className="activity-meta">{meta}</span> : null}
            </>
          )}
          <ChevronRight size={14} aria-hidden="true" className="activity-chevron" />
        </button>
        {actions}
      </div>
      {phase !== 'quiet' ? <LivePaths journey={journey} nodeName={nodeName} pulses={pulses} /> : null}
      <div className="activity-announcement visually-hidden" role="status" aria-live="polite" aria-atomic="true">
        {live && troubled ? [label, summary.detail].filter(Boolean).join(' · ') : ''}
      </div>
    </section>
  );
}
