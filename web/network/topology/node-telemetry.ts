// Each device's live state as the topology and the control card read it, with every text already
// formatted.
import type { HardwareReport, Node } from '../../records/network';
import type { NodeQueueSnapshot } from '../../workspace/requests/node-queue';
import { t } from '../../shell/messages';
import { formatTokenRate, modelActivityRates, modelActivityState, type ModelActivity, type ModelActivityState } from '../model-activity';
import { formatBinarySize, nodeLoad, sampleAgeSeconds, type NodeLoad } from '../node-presence';

export type TelemetryTone = 'danger' | 'warning' | 'paused' | 'active' | 'healthy' | 'unknown' | 'offline';

export interface LocalActivity {
  state: ModelActivityState;
  inputRate: number | null;
  outputRate: number | null;
  inputText: string;
  outputText: string;
  activeRuns: number | null;
}

export interface NodeTelemetry {
  id: string;
  isLocal: boolean;
  online: boolean;
  paused: boolean;
  loadFresh: boolean;
  queueFresh: boolean;
  healthCode: string;
  healthLabel: string;
  tone: TelemetryTone;
  statusLabel: string;
  cpuPercent: number | null;
  cpuText: string;
  logicalCores: number | null;
  coresText: string;
  memoryPercent: number | null;
  memoryText: string;
  memoryTotalText: string;
  runningCount: number | null;
  availableSlots: number | null;
  slotsText: string;
  waitingCount: number | null;
  waitingText: string;
  localActivity: LocalActivity | null;
  svgMetricText: string;
  svgLoadPercent: number | null;
  sampleAgeSeconds: number | null;
}

export interface NodeStatsInput {
  node: Node | null;
  isLocal: boolean;
  now?: number;
  connected: boolean;
  activitySnapshot?: { models?: ModelActivity | null } | null;
  activityLoading?: boolean;
  queueSnapshot?: NodeQueueSnapshot | null;
}

const percentText = (value: number | null) => (value === null ? '—' : `${Math.round(value)}%`);

function localActivityOf(input: NodeStatsInput): LocalActivity {
  const models = input.activitySnapshot?.models ?? null;
  const rates = modelActivityRates(models);
  const complete = Boolean(models && !models.limited && models.countsComplete);
  return {
    state: modelActivityState(models, input.activityLoading ?? false),
    inputRate: rates.inputTokensPerSecond,
    outputRate: rates.outputTokensPerSecond,
    inputText: rates.inputTokensPerSecond === null ? '—' : `${formatTokenRate(rates.inputTokensPerSecond)} t/s`,
    outputText: rates.outputTokensPerSecond === null ? '—' : `≈${formatTokenRate(rates.outputTokensPerSecond)} t/s`,
    activeRuns: complete && typeof models?.counts?.active === 'number' ? models.counts.active : null,
  };
}

function healthLabelOf(online: boolean, paused: boolean, healthCode: string, loadFresh: boolean): string {
  if (!online) return t('离线');
  if (paused) return t('已暂停');
  if (healthCode === 'congested') return t('队列拥堵');
  if (healthCode === 'resource_anomaly') return t('资源异常');
  if (healthCode === 'stalled') return t('队列停滞');
  if (healthCode === 'normal') return t('健康');
  return loadFresh ? t('在线') : '—';
}

function slotsTextOf(load: NodeLoad | null, paused: boolean, running: number | null, free: number | null): string {
  if (paused) return running === null ? t('已暂停') : t('运行 {{running}} · 已暂停', { running });
  if (load?.concurrency)
    return t('运行 {{running}} · 远端 {{used}}/{{limit}}', { running: running ?? 0, used: load.concurrency.remoteOccupied, limit: load.concurrency.remoteLimit });
  if (running !== null && free !== null) return t('运行 {{running}} · 空闲 {{free}}', { running, free });
  if (load && load.occupied !== null && load.total !== null) return `${load.occupied} / ${load.total}`;
  if (running !== null) return t('运行 {{running}}', { running });
  return '—';
}

function metricTextOf(telemetry: Omit<NodeTelemetry, 'svgMetricText' | 'svgLoadPercent' | 'sampleAgeSeconds'>): string {
  const { online, isLocal, paused, cpuPercent, runningCount, availableSlots } = telemetry;
  if (!online) return t('离线');
  const rate = isLocal ? (telemetry.localActivity?.outputRate ?? null) : null;
  const cpu = cpuPercent === null ? null : Math.round(cpuPercent);
  if (rate !== null && rate > 0) return cpu === null ? `≈${formatTokenRate(rate)} t/s` : `${cpu}% · ≈${formatTokenRate(rate)}t/s`;
  if (paused) return cpu === null ? t('已暂停') : `${cpu}% · ${t('已暂停')}`;
  if (cpu !== null && availableSlots !== null && runningCount !== null) return `CPU ${cpu}% · ${runningCount}/${runningCount + availableSlots}`;
  if (cpu === null) {
    if (runningCount !== null && availableSlots !== null) return `${runningCount}/${runningCount + availableSlots}`;
    if (rate !== null) return `≈${formatTokenRate(rate)} t/s`;
    return '—';
  }
  return `CPU ${cpu}%`;
}

export function nodeStats(input: NodeStatsInput): NodeTelemetry {
  const { isLocal, connected } = input;
  const now = input.now ?? Date.now();
  const node = input.node && isLocal ? { ...input.node, online: connected, channelReady: connected } : input.node;
  const online = isLocal ? connected : Boolean(node && node.online && node.channelReady && connected);
  const load = node ? nodeLoad(node, now, connected) : null;
  const report = load?.loadFresh ? node!.worker!.load! : null;
  const hardware: HardwareReport | undefined = node?.worker?.hardware;
  const paused = Boolean(isLocal && input.queueSnapshot?.paused) || Boolean(load?.paused);
  const healthCode = load?.queueFresh ? String(node!.nodeQueue!.health) : 'unknown';
  const logicalCores = typeof hardware?.logicalCores === 'number' && Number.isFinite(hardware.logicalCores) && hardware.logicalCores > 0 ? hardware.logicalCores : null;
  const runningCount = load?.executing ?? (report ? report.runningTasks : null);
  const availableSlots = report && node?.worker?.accepting ? report.availableSlots : null;
  const waitingCount =
    isLocal && input.queueSnapshot
      ? input.queueSnapshot.entries.filter((entry) => entry.state === 'waiting' || entry.state === 'held').length
      : (load?.waiting ?? null);
  const localActivity = isLocal ? localActivityOf(input) : null;

  let tone: TelemetryTone;
  if (!online) tone = 'offline';
  else if (healthCode === 'resource_anomaly') tone = 'danger';
  else if (healthCode === 'congested' || healthCode === 'stalled') tone = 'warning';
  else if (paused) tone = 'paused';
  else if ((runningCount ?? 0) > 0 || localActivity?.state === 'active' || (localActivity?.outputRate ?? 0) > 0) tone = 'active';
  else if (load?.loadFresh || healthCode === 'normal') tone = 'healthy';
  else tone = 'unknown';

  const partial = {
    id: node?.id ?? 'local',
    isLocal,
    online,
    paused,
    loadFresh: Boolean(load?.loadFresh),
    queueFresh: Boolean(load?.queueFresh),
    healthCode,
    healthLabel: healthLabelOf(online, paused, healthCode, Boolean(load?.loadFresh)),
    tone,
    statusLabel: !online ? t('离线') : paused ? t('执行已暂停') : (load?.label ?? t('在线')),
    cpuPercent: load?.cpu ?? null,
    cpuText: percentText(load?.cpu ?? null),
    logicalCores,
    coresText: logicalCores === null ? '—' : t('{{count}} 核', { count: logicalCores }),
    memoryPercent: load?.memory ?? null,
    memoryText: percentText(load?.memory ?? null),
    memoryTotalText: hardware && hardware.memoryBytes > 0 ? formatBinarySize(hardware.memoryBytes) : '—',
    runningCount,
    availableSlots,
    slotsText: slotsTextOf(load, paused, runningCount, availableSlots),
    waitingCount,
    waitingText: waitingCount === null ? '—' : String(waitingCount),
    localActivity,
  };
  return {
    ...partial,
    svgMetricText: metricTextOf(partial),
    svgLoadPercent: online ? (partial.cpuPercent ?? load?.hardware ?? null) : null,
    sampleAgeSeconds: report ? sampleAgeSeconds(report.sampledAt, now) : null,
  };
}

/** Named as its use in the inspector: the telemetry of one device card. */
export const NodeStatsCard = nodeStats;
