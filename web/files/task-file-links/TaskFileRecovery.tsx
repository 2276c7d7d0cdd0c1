// The compact retry control beside an activity's transfer summary: refresh stale states, retry
// failed deliveries and retrieve failed results that another device still holds.
import { useEffect, useRef, useState } from 'react';

import { type TransferRoute, type TransferSnapshot, transferRouteKey } from '../../records/task-files';
import { apiRequest } from '../../shell/api';
import { t } from '../../shell/messages';
import type { TaskFileRecoveryProps } from '../../workspace/mounts/mount-props';
import { refreshTaskFileRoute, requestTaskFileFetch, taskFileRoutePath, taskFileTransfers } from '../task-file-transfers';
import { actionFailure } from './task-file-actions';
import '../files.css';

export interface RecoveryPlan {
  stale: boolean;
  retryRoutes: TransferRoute[];
  retrievals: { route: TransferRoute; fileID: string }[];
  senderMustRetry: boolean;
}

export function recoveryPlan(states: readonly TransferSnapshot[]): RecoveryPlan {
  const stale = states.some((state) => state.error !== null || (state.value !== null && !state.fresh));
  const retryRoutes: TransferRoute[] = [];
  const retrievals: { route: TransferRoute; fileID: string }[] = [];
  let senderMustRetry = false;
  for (const state of states) {
    if (!state.fresh || !state.value?.canRetry) continue;
    const files = [...state.value.inputs, ...state.value.results];
    if (files.some((file) => (file.deliveries ?? []).some((delivery) => delivery.state === 'failed'))) retryRoutes.push(state.route);
    for (const file of state.value.results) {
      if (file.state !== 'failed') continue;
      if (state.route.scope === 'remote' && file.sourceNodeID) retrievals.push({ route: state.route, fileID: file.id });
      else senderMustRetry = true;
    }
    if (state.value.inputs.some((file) => file.state === 'failed')) senderMustRetry = true;
  }
  return { stale, retryRoutes, retrievals, senderMustRetry };
}

export function TaskFileRecovery({ states }: TaskFileRecoveryProps) {
  const plan = recoveryPlan(states);
  const [running, setRunning] = useState(false);
  const [message, setMessage] = useState('');
  const keys = states.map((state) => transferRouteKey(state.route)).sort().join('\n');
  const run = useRef(0);

  useEffect(() => {
    run.current += 1;
    setRunning(false);
    setMessage('');
  }, [keys]);

  const settled = !plan.stale && plan.retryRoutes.length === 0 && plan.retrievals.length === 0 && !plan.senderMustRetry && states.every((state) => state.fresh);
  useEffect(() => {
    if (settled && !running) setMessage('');
  }, [settled, running]);

  const actionable = plan.stale || plan.retryRoutes.length > 0 || plan.retrievals.length > 0;
  if (!actionable && !plan.senderMustRetry && !message && !running) return null;

  // A run whose routes changed or whose store was reset keeps no outcome.
  const dropRun = (mine: number) => {
    if (run.current === mine) setRunning(false);
  };

  const press = async () => {
    if (plan.stale) {
      states.forEach((state) => refreshTaskFileRoute(state.route));
      return;
    }
    if (running) return;
    const mine = ++run.current;
    const epoch = taskFileTransfers.epoch();
    const current = () => run.current === mine && taskFileTransfers.epoch() === epoch;
    setRunning(true);
    const texts = new Set<string>();
    for (const route of plan.retryRoutes) {
      try {
        await apiRequest(taskFileRoutePath(route, 'retry'), {}, { timeoutMilliseconds: 15_000 });
      } catch (failure) {
        texts.add(actionFailure(failure, '传输未能重试。'));
      }
      if (!current()) return dropRun(mine);
      refreshTaskFileRoute(route);
    }
    for (const { route, fileID } of plan.retrievals) {
      try {
        await requestTaskFileFetch(route, fileID);
      } catch (failure) {
        texts.add(actionFailure(failure, '文件取回未确认，请重试。'));
      }
      if (!current()) return dropRun(mine);
    }
    setRunning(false);
    setMessage([...texts].join(' · '));
  };

  return (
    <div className="activity-recovery">
      {actionable ? (
        <button type="button" className="file-action activity-recovery-action" disabled={running} onClick={() => void press()}>
          {plan.stale ? t('刷新文件状态') : t('重试传输')}
        </button>
      ) : null}
      {plan.senderMustRetry ? <small>{t('请在发送设备重试失败附件。')}</small> : null}
      {message ? <small className="file-error">{message}</small> : null}
    </div>
  );
}
