// The stages of a conversation's work as a trail: executions and handoffs, past stages behind a
// toggle, then the file transfers grouped by route and peer. A stage the user has seen stays on
// screen so that nothing moves away while it is read.
import { AlertCircle, Check, Dot } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

import { t } from '../../shell/messages';
import { listSeparator } from '../../shell/punctuation';
import { selectedRange } from '../../shell/selected-range';
import type { Journey, JourneyStage } from './journey';
import { stageStateText } from './stage-texts';
import type { FileRoute, FileTransfer, StageState } from './transfers';
import { TransferGroups } from './TransferGroups';

export interface StageSelection {
  stepID: string;
  attempt: number;
}

export interface JourneyTrailProps {
  journey: Journey;
  nodeName: (id: string) => string;
  selected?: StageSelection | null;
  onSelectStage?: (stage: JourneyStage) => void;
  identityKey: string;
  files?: readonly FileTransfer[];
  routeName?: (route: FileRoute) => string | undefined;
}

const OPEN_PAGE = 12;

function StageMarker({ state }: { state: StageState }) {
  if (state === 'failed') return <AlertCircle size={13} aria-hidden="true" />;
  if (state === 'complete') return <Check size={13} aria-hidden="true" />;
  return <Dot size={13} aria-hidden="true" />;
}

/** The stages whose element holds the focus or meets the selection inside the trail. */
function useEngagedStages(trail: React.RefObject<HTMLElement | null>): ReadonlySet<string> {
  const [engaged, setEngaged] = useState<ReadonlySet<string>>(new Set());
  useEffect(() => {
    const update = () => {
      const root = trail.current;
      if (!root) return;
      const keys = new Set<string>();
      const focused = document.activeElement?.closest<HTMLElement>('[data-journey-stage]');
      if (focused && root.contains(focused)) keys.add(focused.dataset.journeyStage ?? '');
      const range = selectedRange(document);
      if (range) {
        for (const element of root.querySelectorAll<HTMLElement>('[data-journey-stage]')) if (range.intersectsNode(element)) keys.add(element.dataset.journeyStage ?? '');
      }
      setEngaged((current) => (current.size === keys.size && [...keys].every((key) => current.has(key)) ? current : keys));
    };
    document.addEventListener('selectionchange', update);
    document.addEventListener('focusin', update);
    document.addEventListener('focusout', update);
    return () => {
      document.removeEventListener('selectionchange', update);
      document.removeEventListener('focusin', update);
      document.removeEventListener('focusout', update);
    };
  }, [trail]);
  return engaged;
}

function stageLine(stage: JourneyStage, journey: Journey, nodeName: (id: string) => string): string {
  const parts: string[] = [];
  if (stage.fromNodeID && stage.toNodeID && stage.fromNodeID !== stage.toNodeID) parts.push(`${nodeName(stage.fromNodeID)} → ${nodeName(stage.toNodeID)}`);
  else if (stage.nodeID) parts.push(nodeName(stage.nodeID));
  parts.push(stageStateText(stage.state));
  let line = parts.join(' · ');
  if (stage.dependsOn.length > 0) {
    const titles = stage.dependsOn.map((key) => journey.stages.find((each) => each.key === key)?.title ?? '').filter(Boolean);
    if (titles.length > 0) line += ` · ${t('阶段依赖：{{stages}}', { stages: titles.join(listSeparator()) })}`;
  }
  return line;
}

export function JourneyTrail({ journey, nodeName, selected = null, onSelectStage, files = [], routeName }: JourneyTrailProps) {
  const trail = useRef<HTMLDivElement>(null);
  const engaged = useEngagedStages(trail);
  const retained = useRef(new Set<string>());
  const [openLimit, setOpenLimit] = useState(OPEN_PAGE);
  const [pastShown, setPastShown] = useState(false);

  const stages = journey.stages.filter((stage) => stage.kind !== 'transfer');
  const isPast = (stage: JourneyStage) => stage.state === 'complete' || stage.historical;
  const open = stages.filter((stage) => !isPast(stage));
  const visibleOpen = new Set([...open.filter((stage) => stage.state === 'failed' || stage.state === 'unknown'), ...open.slice(0, openLimit)].map((stage) => stage.key));
  const isSelected = (stage: JourneyStage) => selected !== null && stage.stepID === selected.stepID && (stage.attempt ?? 0) === selected.attempt;
  const shown = (stage: JourneyStage) =>
    isSelected(stage) || engaged.has(stage.key) || retained.current.has(stage.key) || (isPast(stage) ? pastShown : visibleOpen.has(stage.key));
  const hiddenPast = stages.filter((stage) => isPast(stage) && !retained.current.has(stage.key) && !isSelected(stage) && !engaged.has(stage.key));
  const shownStages = stages.filter(shown);
  // Read during render, kept afterwards: a stage shown once stays for the life of the trail.
  const wasRetained = new Set(retained.current);
  useEffect(() => {
    for (const stage of shownStages) if (!isPast(stage) || pastShown) retained.current.add(stage.key);
  });

  return (
    <div ref={trail} className="journey-trail">
      <h3 className="journey-trail-heading">{t('协作轨迹')}</h3>
      <ol className="journey-stages">
        {shownStages.map((stage) => {
          const title = stage.title || (stage.kind === 'handoff' ? t('执行转交') : '');
          const selectable = (stage.kind === 'execution' && stage.stepID !== undefined) || (stage.kind === 'handoff' && stage.fromNodeID && stage.toNodeID && stage.attempt !== null);
          const attributes = {
            'data-journey-stage': stage.key,
            'data-state': stage.state,
            'data-past': isPast(stage),
            'data-retained': wasRetained.has(stage.key),
          };
          const body = (
            <>
              <span className="journey-stage-marker">
                <StageMarker state={stage.state} />
              </span>
              <span className="journey-stage-title">{title}</span>
              <span className="journey-stage-line">{stageLine(stage, journey, nodeName)}</span>
            </>
          );
          return (
            <li key={stage.key} className="journey-stage-item">
              {selectable && onSelectStage ? (
                <button type="button" className="journey-stage" aria-label={title} aria-pressed={isSelected(stage)} onClick={() => onSelectStage(stage)} {...attributes}>
                  {body}
                </button>
              ) : (
                <div className="journey-stage" {...attributes}>
                  {body}
                </div>
              )}
            </li>
          );
        })}
      </ol>
      {open.length > openLimit && open.some((stage) => !visibleOpen.has(stage.key) && !retained.current.has(stage.key)) ? (
        <button type="button" className="activity-show-more" onClick={() => setOpenLimit((limit) => limit + OPEN_PAGE)}>
          {t('显示更多阶段')}
        </button>
      ) : null}
      {!pastShown && hiddenPast.length > 0 ? (
        <button type="button" className="activity-show-more" onClick={() => setPastShown(true)}>
          {t('历史阶段（{{count}}）', { count: hiddenPast.length })}
        </button>
      ) : null}
      <TransferGroups files={files} journey={journey} nodeName={nodeName} routeName={routeName} />
    </div>
  );
}
