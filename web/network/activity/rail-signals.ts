// The rail's short-lived signals: the attention count bounces when new items arrive, the devices
// entry flashes when a device's state changes, and a dot shows while any device executes tasks.
import { useEffect, useRef, useState } from 'react';

import type { Node } from '../../records/network';
import { hasNewAttentionItems } from '../model-activity';
import { nodeExecuting } from '../node-presence';
import { useClock } from '../../shell/clock';

export const SIGNAL_MS = 650;

export interface SignalNodes {
  local?: Node | null;
  paired?: readonly Node[];
}

function nodesOf(network: SignalNodes): Node[] {
  return [...(network.local ? [network.local] : []), ...(network.paired ?? [])];
}

/** Each node as "id:online:channelReady:executing", sorted and joined by "|". */
export function deviceSignature(network: SignalNodes, now: number, connected: boolean): string {
  return nodesOf(network)
    .map((node) => {
      const executing = nodeExecuting(node, now, connected);
      return [node.id, node.online, node.channelReady, executing ?? ''].join(':');
    })
    .sort()
    .join('|');
}

export function anyDeviceExecuting(network: SignalNodes, now: number, connected: boolean): boolean {
  return nodesOf(network).some((node) => (nodeExecuting(node, now, connected) ?? 0) > 0);
}

/** True for SIGNAL_MS after each `trigger()`; `stop()` ends it early. */
function usePulse() {
  const clock = useClock();
  const [on, setOn] = useState(false);
  const timer = useRef<unknown>(undefined);
  useEffect(() => () => clock.clearTimeout(timer.current), []);
  return {
    on,
    trigger: () => {
      clock.clearTimeout(timer.current);
      setOn(true);
      timer.current = clock.setTimeout(() => setOn(false), SIGNAL_MS);
    },
    stop: () => {
      clock.clearTimeout(timer.current);
      setOn(false);
    },
  };
}

export interface RailSignalInput {
  identity: string;
  visible: boolean;
  connected: boolean;
  network: SignalNodes;
  attentionItems: readonly { key: string }[];
  now: number;
}

export function useRailSignals({ identity, visible, connected, network, attentionItems, now }: RailSignalInput) {
  const bounce = usePulse();
  const flash = usePulse();
  const previousItems = useRef<readonly { key: string }[] | null>(null);
  const previousSignature = useRef('');

  useEffect(() => {
    previousItems.current = null;
    previousSignature.current = '';
    bounce.stop();
    flash.stop();
    // Only a new identity forgets what was seen.
  }, [identity]);

  useEffect(() => {
    if (!visible) {
      bounce.stop();
      flash.stop();
    }
  }, [visible]);

  useEffect(() => {
    if (hasNewAttentionItems(previousItems.current, attentionItems) && visible) bounce.trigger();
    previousItems.current = attentionItems;
  }, [attentionItems]);

  const signature = connected ? deviceSignature(network, now, connected) : '';
  useEffect(() => {
    if (signature === '') return;
    if (previousSignature.current !== '' && previousSignature.current !== signature && visible) flash.trigger();
    previousSignature.current = signature;
  }, [signature]);

  return {
    bounce: bounce.on,
    flash: flash.on,
    running: visible && connected && anyDeviceExecuting(network, now, connected),
  };
}
