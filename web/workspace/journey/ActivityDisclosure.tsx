// The activity line of a conversation that is not a workflow, with its openable journey trail.
import { type ReactNode, useCallback, useId, useState } from 'react';

import { ActivitySummary } from './ActivitySummary';
import type { ActivitySummaryRecord } from './activity-summary';
import type { Journey } from './journey';
import { JourneyTrail } from './JourneyTrail';
import { ReadingAnchor } from './ReadingAnchor';

export interface ActivityDisclosureProps {
  summary: ActivitySummaryRecord;
  journey: Journey;
  identityKey: string;
  nodeName: (id: string) => string;
  actions?: ReactNode;
  children?: ReactNode;
}

export function ActivityDisclosure({ summary, journey, identityKey, nodeName, actions, children }: ActivityDisclosureProps) {
  const [open, setOpen] = useState(false);
  const processID = `activity-detail-${useId().replace(/[^A-Za-z0-9_-]/g, '')}`;
  const toggle = useCallback(() => setOpen((value) => !value), []);
  return (
    <>
      <ActivitySummary summary={summary} journey={journey} nodeName={nodeName} identityKey={identityKey} expanded={open} toggle={toggle} processID={processID} actions={actions} />
      <ReadingAnchor navigationKey={String(open)}>
        <div id={processID} className="conversation-activity-detail" data-activity-identity={journey.identityIndex} hidden={!open}>
          {open ? (
            <>
              <JourneyTrail journey={journey} nodeName={nodeName} identityKey={identityKey} files={summary.transfers} />
              {children}
            </>
          ) : null}
        </div>
      </ReadingAnchor>
    </>
  );
}
