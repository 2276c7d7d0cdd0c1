// The devices' telemetry as the workspace's inspector reads it, on its own clock.
import { useMemo } from 'react';

import type { Node } from '../../records/network';
import { useNow } from '../../shell/widgets';
import type { UseNodeTelemetryMap } from '../../workspace/mounts/mount-props';
import { type NodeStatsInput, type NodeTelemetry, nodeStats } from './node-telemetry';

export const INSPECTOR_CLOCK_MS = 5_000;

function snapshotTime(snapshot: unknown): number {
  const time = typeof snapshot === 'object' && snapshot !== null ? (snapshot as { time?: unknown; generatedAt?: unknown }) : {};
  const value = typeof time.time === 'number' ? time.time : typeof time.generatedAt === 'string' ? Date.parse(time.generatedAt) : NaN;
  return Number.isFinite(value) ? value : 0;
}

/** This device (with its activity and queue) and every peer, on a five-second clock. */
export const useInspectorTelemetry: UseNodeTelemetryMap = ({ local, peers, connected, activity, queueSnapshot }) => {
  const clock = useNow(true, INSPECTOR_CLOCK_MS);
  const now = Math.max(clock, activity.now || 0, snapshotTime(activity.snapshot));
  return useMemo(() => {
    const map = new Map<string, NodeTelemetry>();
    if (local) {
      map.set(
        local.id,
        nodeStats({
          node: local,
          isLocal: true,
          now,
          connected,
          activitySnapshot: activity.snapshot as NodeStatsInput['activitySnapshot'],
          activityLoading: activity.loading,
          queueSnapshot,
        }),
      );
    }
    for (const peer of peers as readonly Node[]) map.set(peer.id, nodeStats({ node: peer, isLocal: false, now, connected }));
    return map;
  }, [local, peers, now, connected, activity.snapshot, activity.loading, queueSnapshot]);
};
