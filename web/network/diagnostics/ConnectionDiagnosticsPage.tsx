// The workspace's view "diagnostics": for this device or one other, the checks that explain why
// work does not reach it or does not start, with the place where each can be fixed.
import { ArrowRight, CircleAlert, CircleCheck, CircleQuestionMark, Copy, RefreshCw } from 'lucide-react';
import { useState } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import type { Node } from '../../records/network';
import { apiRequest } from '../../shell/api';
import { useClock } from '../../shell/clock';
import { t, translateServiceText } from '../../shell/messages';
import { LanAccessPanel } from '../devices/LanAccessPanel';
import { firewallReportText, type FirewallInspection } from '../devices/lan-access';
import { diagnosisSummary, localDiagnosis, peerDiagnosis, type CheckAction, type Diagnosis, type DiagnosisCheck } from './diagnoses';
import { QueueWaitReasons } from './QueueWaitReasons';
import type { ConnectionDiagnosticsPageProps, DiagnosticsDestination } from '../../workspace/mounts/mount-props';
import '../network.css';
import '../settings-pages.css';

export type { ConnectionDiagnosticsPageProps, DiagnosticsDestination };

const RETRY_LIMIT_MS = 15_000;
const ACTION_LABELS: Readonly<Record<CheckAction, string>> = {
  retry: '重试连接',
  network: '打开节点设置',
  models: '打开模型设置',
  execution: '执行与文件夹',
};

/** The paired devices, then the nearby ones, once each; a device in both takes the nearby values. */
export function otherDevices(network: Bootstrap['network']): Node[] {
  const localID = network.local?.id;
  const nearby = new Map(network.nearby.map((node) => [node.id, node]));
  const seen = new Set<string>();
  const devices: Node[] = [];
  for (const node of [...(network.paired ?? []), ...network.nearby]) {
    if (node.id === localID || seen.has(node.id)) continue;
    seen.add(node.id);
    devices.push(nearby.get(node.id) ?? node);
  }
  return devices;
}

function CheckIcon({ state }: { state: DiagnosisCheck['state'] }) {
  if (state === 'ok') return <CircleCheck size={16} aria-hidden="true" />;
  if (state === 'unknown') return <CircleQuestionMark size={16} aria-hidden="true" />;
  return <CircleAlert size={16} aria-hidden="true" />;
}

export function ConnectionDiagnosticsPage({ data, connected, queue, initialNodeID, refresh, navigate }: ConnectionDiagnosticsPageProps) {
  const owner = data.user.owner;
  const [target, setTarget] = useState(initialNodeID || 'local');
  const [running, setRunning] = useState(false);
  const [notice, setNotice] = useState('');
  const [error, setError] = useState('');
  const [summary, setSummary] = useState('');
  const [firewall, setFirewall] = useState<{ report: FirewallInspection | null; stale: boolean } | null>(null);

  const devices = otherDevices(data.network);
  const targetNode = devices.find((node) => node.id === target);
  const now = useClock().now();
  const diagnosis: Diagnosis | null =
    target === 'local' ? localDiagnosis(data, connected, now) : targetNode ? peerDiagnosis(targetNode, now) : null;
  const checkedAt = new Date(now).toISOString();

  const retry = async () => {
    if (running) return;
    setRunning(true);
    setError('');
    setNotice('');
    try {
      if (owner) await apiRequest('/network/diagnostics/retry', target === 'local' ? {} : { nodeID: target }, { timeoutMilliseconds: RETRY_LIMIT_MS });
      await refresh();
      setNotice(owner ? '已发起发现与连接检查，状态会随收到的新消息更新。' : '已刷新当前可见状态。');
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setRunning(false);
    }
  };

  const copySummary = async () => {
    if (!diagnosis) return;
    let text = diagnosisSummary(diagnosis, checkedAt);
    if (target === 'local' && firewall) text += `\n${firewallReportText(firewall.report, firewall.stale)}`;
    setSummary(text);
    setNotice('诊断摘要已准备；也可选中下方文字手动复制。');
    try {
      if (!navigator.clipboard) throw new Error('no clipboard');
      await navigator.clipboard.writeText(text);
      setNotice('已复制诊断摘要，未包含任务正文、路径、网络地址或凭据。');
    } catch {
      setNotice('剪贴板不可用，请选中下方摘要手动复制。');
    }
  };

  const act = (action: CheckAction) => (action === 'retry' ? void retry() : navigate(action));
  const lastContact = diagnosis?.lastContactAt ? new Date(Date.parse(diagnosis.lastContactAt)).toLocaleString() : t('本次启动尚未记录');

  return (
    <div className="diagnostics-page">
      <header className="diagnostics-heading">
        <div>
          <span className="eyebrow">{t('连接与执行条件')}</span>
          <h2>{t('连接诊断')}</h2>
          <p>{t('查看当前事实，找到下一步可以处理的位置。')}</p>
        </div>
        <button type="button" className="button" disabled={running} onClick={() => void retry()}>
          <RefreshCw size={15} className={running ? 'spin' : undefined} aria-hidden="true" />
          {owner ? t('刷新并重试') : t('刷新状态')}
        </button>
      </header>
      <div className="diagnostics-target">
        <label>
          <span>{t('检查对象')}</span>
          <select
            value={target}
            onChange={(event) => {
              setTarget(event.target.value);
              setError('');
              setNotice('');
              setSummary('');
            }}
          >
            <option value="local">{data.network.local?.name ? t('本机 · {{value1}}', { value1: data.network.local.name }) : t('本机')}</option>
            {devices.map((node) => (
              <option key={node.id} value={node.id}>
                {`${node.remark || node.name} · ${node.online ? t('在线') : t('离线')}`}
              </option>
            ))}
            {target !== 'local' && !targetNode && <option value={target}>{target}</option>}
          </select>
        </label>
        {diagnosis && (
          <button type="button" className="button" onClick={() => void copySummary()}>
            <Copy size={15} aria-hidden="true" />
            {t('复制摘要')}
          </button>
        )}
      </div>
      {error && <p role="alert">{translateServiceText(error)}</p>}
      {notice && <p role="status">{translateServiceText(notice)}</p>}
      {summary && (
        <textarea
          className="diagnostics-summary"
          aria-label={t('可复制的诊断摘要')}
          readOnly
          rows={8}
          value={summary}
          onFocus={(event) => event.target.select()}
        />
      )}
      {target === 'local' && <LanAccessPanel network={data.network} owner={owner} onReport={(report, stale) => setFirewall({ report, stale })} />}
      {diagnosis ? (
        <>
          {!diagnosis.local && <p className="diagnostics-contact">{t('最近确认通信： {{value1}}', { value1: lastContact })}</p>}
          <ul className="diagnostics-checks">
            {diagnosis.checks.map((entry) => (
              <li key={entry.code} className={`diagnostics-check ${entry.state}`} data-check={entry.code}>
                <span className="diagnostics-check-icon">
                  <CheckIcon state={entry.state} />
                </span>
                <div>
                  <strong>{entry.title}</strong>
                  <p>{entry.detail}</p>
                </div>
                {entry.action && (entry.action !== 'execution' || owner) && (
                  <button type="button" className="button" disabled={running || (entry.action === 'retry' && !owner)} onClick={() => act(entry.action!)}>
                    {t(ACTION_LABELS[entry.action])}
                    <ArrowRight size={14} aria-hidden="true" />
                  </button>
                )}
              </li>
            ))}
          </ul>
        </>
      ) : (
        <p>{t('这台设备当前不在可见记录中。刷新后选择仍然存在的设备。')}</p>
      )}
      {target === 'local' && devices.length === 0 && (
        <div className="diagnostics-guide">
          <strong>{t('还没有发现其他设备')}</strong>
          <p>
            {t('在另一台电脑打开 Tarnwey，确认两台设备处于可互通网络。若仍没有发现，请检查 VPN、访客网络隔离和系统的应用通信设置，再点击刷新并重试。')}
          </p>
        </div>
      )}
      {target === 'local' && queue && <QueueWaitReasons queue={queue} openQueue={() => navigate('queue')} />}
      <p className="diagnostics-footnote">{t('在线与通道正常不代表任务已经执行。任务进展、审批和结果以原会话为准。')}</p>
    </div>
  );
}
