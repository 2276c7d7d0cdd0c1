// One check or repair of this computer's firewall at a time. Every run takes a counter value and
// stops quietly once the counter has moved on (panel hidden, port changed, panel removed), so a
// late answer never overwrites a newer state.
import { useCallback, useEffect, useRef, useState } from 'react';

import type { NetworkSnapshot } from '../../records/network';
import { readNetworkSnapshot } from '../../records/network-snapshot';
import { apiRequest } from '../../shell/api';
import { inspectLanFirewall, repairLanFirewall } from '../../shell/bridge';
import { type Clock, useClock } from '../../shell/clock';
import { t } from '../../shell/messages';
import { firewallRejection, type FirewallInspection, type FirewallRejection } from './lan-access';

export const RETEST_ROUNDS = 4;
export const RETEST_WAIT_MS = 1_500;
const RETRY_LIMIT_MS = 15_000;

const wait = (clock: Pick<Clock, 'setTimeout'>, milliseconds: number) => new Promise<void>((resolve) => void clock.setTimeout(resolve, milliseconds));

export interface LanAccessRun {
  report: FirewallInspection | null;
  stale: boolean;
  busy: boolean;
  /** Why the last check or repair did not answer, with the tone to show it in. */
  error: FirewallRejection | null;
  notice: string;
  run: (repair: boolean) => void;
}

function retestNotice(network: NetworkSnapshot): string {
  const verified = network.nearby.filter((node) => node.online && node.verified);
  const ready = verified.filter((node) => node.trusted && node.channelReady);
  if (ready.length > 0) return t('复测已确认 {{count}} 台设备的加密连接。', { count: ready.length });
  if (verified.length > 0) return t('复测已发现并验证 {{count}} 台设备，请在两端核对短码完成配对。', { count: verified.length });
  return t('复测尚未发现对端。请在另一台电脑打开 Tarnwey 并检查其局域网连接权限。');
}

export function useLanAccessRun(active: boolean, port: number, publicConsent: boolean): LanAccessRun {
  const clock = useClock();
  const [report, setReport] = useState<FirewallInspection | null>(null);
  const [stale, setStale] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<FirewallRejection | null>(null);
  const [notice, setNotice] = useState('');
  const counter = useRef(0);
  const running = useRef(false);
  const live = useRef({ active, port, publicConsent });
  live.current = { active, port, publicConsent };

  const run = useCallback((repair: boolean) => {
    if (!live.current.active || running.current) return;
    running.current = true;
    const ticket = ++counter.current;
    const current = () => counter.current === ticket;
    setBusy(true);
    setError(null);
    setNotice('');
    void (async () => {
      try {
        if (repair) {
          await repairLanFirewall(live.current.publicConsent);
          if (!current()) return;
        }
        const inspection = (await inspectLanFirewall(live.current.port)) as FirewallInspection;
        if (!current()) return;
        setReport(inspection);
        setStale(false);
        if (repair) await retest(current, setNotice, clock);
      } catch (rejection) {
        if (!current()) return;
        setStale(true);
        setError(firewallRejection(rejection));
      } finally {
        if (current()) {
          setBusy(false);
          running.current = false;
        }
      }
    })();
  }, [clock]);

  useEffect(() => {
    if (!active) return;
    run(false);
    return () => {
      counter.current += 1;
      running.current = false;
      setBusy(false);
    };
  }, [active, port, run]);

  return { report, stale, busy, error, notice, run };
}

async function retest(current: () => boolean, setNotice: (text: string) => void, clock: Pick<Clock, 'setTimeout'>): Promise<void> {
  setNotice(t('规则操作已完成，正在重新发现设备并检查连接。'));
  try {
    await apiRequest('/network/diagnostics/retry', {}, { timeoutMilliseconds: RETRY_LIMIT_MS });
    let network: NetworkSnapshot | null = null;
    for (let round = 0; round < RETEST_ROUNDS && current(); round += 1) {
      await wait(clock, RETEST_WAIT_MS);
      if (!current()) return;
      network = readNetworkSnapshot(await apiRequest<unknown>('/network'));
      if (network.nearby.some((node) => node.online && node.verified)) break;
    }
    if (!current() || !network) return;
    setNotice(retestNotice(network));
  } catch {
    if (current()) setNotice(t('规则操作已完成，但连接复测未完成。请点击连接诊断中的刷新并重试。'));
  }
}
