// The small device-to-device paths of an activity line: a device, a wire that pulses while bytes
// move, and a connection joining them.
import { Monitor } from 'lucide-react';
import { useId } from 'react';

import { t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import type { Journey } from './journey';
import type { JourneyConnection as ConnectionRecord } from './transfers';

export const JourneyDevice = memoLocalised(function JourneyDevice({ id, nodeName, executing }: { id: string; nodeName: (id: string) => string; executing: boolean }) {
  const name = nodeName(id);
  return (
    <span className="journey-device" title={name} data-node-id={id} data-execution-node={executing ? id : undefined} data-executing={executing}>
      <Monitor size={15} aria-hidden="true" />
      <span className="journey-device-name">{name}</span>
    </span>
  );
});

export const JourneyWire = memoLocalised(function JourneyWire({ pulse, state }: { pulse?: number; state?: string }) {
  const gradient = `tw-wire-${useId().replace(/[^A-Za-z0-9_-]/g, '')}`;
  return (
    <svg className="journey-wire" viewBox="0 0 56 22" preserveAspectRatio="none" aria-hidden="true" data-state={state}>
      <path className="journey-wire-base" d="M2 11H54" />
      <path className="journey-wire-tip" d="m49.5 7.6 4.2 3.4-4.2 3.4" />
      {pulse !== undefined ? (
        <g key={pulse} className="journey-wire-pulse">
          <defs>
            <linearGradient id={gradient} x1="0" x2="1" y1="0" y2="0">
              <stop offset="0" stopColor="currentColor" stopOpacity="0.08" />
              <stop offset="0.68" stopColor="currentColor" stopOpacity="0.96" />
              <stop offset="1" stopColor="#ffffff" stopOpacity="0.92" />
            </linearGradient>
          </defs>
          <path className="journey-wire-trail" d="M2 11H54" pathLength={100} />
          <path className="journey-wire-packet" d="M2 11H54" pathLength={100} stroke={`url(#${gradient})`} />
        </g>
      ) : null}
    </svg>
  );
});

export const JourneyConnection = memoLocalised(function JourneyConnection({
  edge,
  journey,
  nodeName,
  pulse,
}: {
  edge: ConnectionRecord;
  journey: Journey;
  nodeName: (id: string) => string;
  pulse?: number;
}) {
  const executing = (id: string) => journey.devices.some((device) => device.id === id && device.executing);
  return (
    <span
      className="journey-connection journey-path"
      data-connection-key={edge.key}
      data-from={edge.fromNodeID}
      data-to={edge.toNodeID}
      data-direction={edge.direction}
      data-state={edge.state}
      data-file-count={edge.fileCount}
      data-group-count={edge.groupKeys.length}
    >
      <JourneyDevice id={edge.fromNodeID} nodeName={nodeName} executing={executing(edge.fromNodeID)} />
      <JourneyWire pulse={pulse} state={edge.state} />
      <JourneyDevice id={edge.toNodeID} nodeName={nodeName} executing={executing(edge.toNodeID)} />
      {edge.fileCount > 1 ? (
        <span className="journey-file-count" title={t('{{count}} 个文件', { count: edge.fileCount })}>
          ×{edge.fileCount}
        </span>
      ) : null}
    </span>
  );
});
