// When a device-to-device path pulses: a connection with moving files pulses once for 650 ms each
// time its bytes visibly grow, only while the line is live, the page shown and motion allowed.
import { useEffect, useRef, useState } from 'react';

import { usePageVisible } from '../../shell/page-visibility';
import { prefersReducedMotion } from '../../shell/view-transition';
import { useClock } from '../../shell/clock';
import type { PhaseClock } from './activity-phase';
import type { Journey } from './journey';
import { type FileTransfer, growingTransfers } from './transfers';

export const PULSE_MS = 650;

export type Pulses = ReadonlyMap<string, number>;

const noPulses: Pulses = new Map();

function transfersSignature(transfers: readonly FileTransfer[]): string {
  return transfers.map((each) => `${each.key}|${each.bytes}|${each.state}|${each.fresh}`).join('\n');
}

export function useTransferPulses(journey: Journey, transfers: readonly FileTransfer[], live: boolean, ownClock?: PhaseClock): Pulses {
  const pageClock = useClock();
  const clock = ownClock ?? pageClock;
  const visible = usePageVisible();
  const reduced = prefersReducedMotion();
  const ready = live && !journey.historical && visible && !reduced;
  const [pulses, setPulses] = useState<Pulses>(noPulses);
  const previous = useRef<{ key: string; transfers: readonly FileTransfer[]; ready: boolean } | null>(null);
  const timers = useRef(new Map<string, unknown>());
  const connectionsSignature = journey.connections.map((each) => `${each.key}|${each.state}|${each.fresh}`).join('\n');
  const signature = transfersSignature(transfers);

  useEffect(() => {
    const all = timers.current;
    return () => {
      for (const timer of all.values()) clock.clearTimeout(timer);
      all.clear();
    };
  }, [clock]);

  useEffect(() => {
    if (!visible || reduced) {
      for (const timer of timers.current.values()) clock.clearTimeout(timer);
      timers.current.clear();
      previous.current = null;
      setPulses(noPulses);
      return;
    }
    const before = previous.current;
    previous.current = { key: journey.key, transfers, ready };
    const movingConnections = journey.connections.filter((connection) => connection.fresh && connection.counts.active > 0);
    const moving = new Set(movingConnections.map((connection) => connection.key));
    setPulses((current) => {
      const kept = [...current].filter(([key]) => moving.has(key));
      return kept.length === current.size ? current : new Map(kept);
    });
    if (!ready || !before || before.key !== journey.key || !before.ready) return;
    const grown = new Set(growingTransfers(before.transfers, transfers).map((transfer) => transfer.key));
    if (grown.size === 0) return;
    const started = movingConnections.filter((connection) => !timers.current.has(connection.key) && connection.transferKeys.some((key) => grown.has(key)));
    if (started.length === 0) return;
    const at = clock.now();
    setPulses((current) => new Map([...current, ...started.map((connection) => [connection.key, at] as const)]));
    for (const connection of started) {
      const timer = clock.setTimeout(() => {
        timers.current.delete(connection.key);
        setPulses((current) => {
          const next = new Map(current);
          next.delete(connection.key);
          return next;
        });
      }, PULSE_MS);
      timers.current.set(connection.key, timer);
    }
    // The signatures stand for the journey's connections and the transfers.
  }, [journey.key, journey.fresh, journey.historical, live, connectionsSignature, signature, visible, reduced, ready, clock]);

  return pulses;
}
