// How every view judges a device: whether it can be reached now, whether its load and queue
// reports are fresh enough to believe, and how busy it is. Pure functions of the node and the time
// passed in, so views call them on every render and clock tick.
import type { ConcurrencyReport, Node, WorkloadReport } from '../records/network';
import { t } from '../shell/messages';
import { hasOwnKey } from '../shell/own-key';

/** A queue of this many items is drawn as full; the views remind the user at this line. */
export const QUEUE_REMINDER_THRESHOLD = 10;

const FRESH_AGE_LIMIT_MS = 30_000;
const FRESH_AHEAD_LIMIT_MS = 1_000;
const GIB = 1024 ** 3;
const MIB = 1024 ** 2;

function parsedTime(time: unknown): number | null {
  if (typeof time !== 'string') return null;
  const value = Date.parse(time);
  return Number.isFinite(value) ? value : null;
}

/** Strictly younger than 30 s and at most 1 s ahead: a clock a little fast on the peer is tolerated. */
export function isFreshSample(time: unknown, now: number): boolean {
  const value = parsedTime(time);
  if (value === null) return false;
  return value - now <= FRESH_AHEAD_LIMIT_MS && now - value < FRESH_AGE_LIMIT_MS;
}

export function isRemoteLimit(value: unknown): value is number {
  return Number.isInteger(value) && (value as number) >= 1 && (value as number) <= 10;
}

export function hasExactKeys(value: object, keys: readonly string[]): boolean {
  const own = Object.keys(value);
  return own.length === keys.length && keys.every((key) => hasOwnKey(value, key));
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isCount(value: unknown): value is number {
  return Number.isSafeInteger(value) && (value as number) >= 0 && (value as number) <= 100_000;
}

const WORKLOAD_KEYS = ['occupiedSlots', 'totalSlots', 'executingCount'] as const;
const CONCURRENCY_KEYS = ['localOccupied', 'remoteOccupied', 'localExecuting', 'remoteExecuting', 'remoteLimit'] as const;

export function isWorkloadReport(value: unknown): value is WorkloadReport {
  if (!isPlainObject(value) || !hasExactKeys(value, WORKLOAD_KEYS)) return false;
  if (!WORKLOAD_KEYS.every((key) => isCount(value[key]))) return false;
  return (value.executingCount as number) <= (value.occupiedSlots as number);
}

export function isConcurrencyReport(value: unknown): value is ConcurrencyReport {
  if (!isPlainObject(value) || !hasExactKeys(value, CONCURRENCY_KEYS)) return false;
  if (!CONCURRENCY_KEYS.every((key) => isCount(value[key]))) return false;
  return (
    isRemoteLimit(value.remoteLimit) &&
    (value.localExecuting as number) <= (value.localOccupied as number) &&
    (value.remoteExecuting as number) <= (value.remoteOccupied as number)
  );
}

export function percentOrNull(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 && value <= 100 ? value : null;
}

export function splitNodesByConnection<N extends Pick<Node, 'online' | 'channelReady'>>(nodes: readonly N[]): { connected: N[]; offline: N[] } {
  const connected: N[] = [];
  const offline: N[] = [];
  for (const node of nodes) (node.online && node.channelReady ? connected : offline).push(node);
  return { connected, offline };
}

export function formatBinarySize(bytes: unknown): string {
  if (typeof bytes !== 'number' || !Number.isFinite(bytes) || bytes < 0) return t('未知');
  if (bytes >= GIB) return `${(bytes / GIB).toFixed(1)} GiB`;
  return `${Math.round(bytes / MIB)} MiB`;
}

export function formatPercent(value: number | null): string {
  return value === null ? t('未知') : `${Math.round(value)}%`;
}

export interface NodePresence {
  status: string;
  summary: string;
  detail: string;
  loadFresh: boolean;
  queueFresh: boolean;
  slots: number | null;
  waiting: number | null;
  health: string;
}

const HEALTH_TEXTS: Readonly<Record<string, string>> = {
  normal: '',
  unknown: '健康信息未知',
  congested: '队列拥堵提醒',
  resource_anomaly: '持续资源异常提醒',
  stalled: '等待队列可能停滞',
};

/** The health line of a queue report; a code outside the five known ones gives nothing. */
export function queueHealthText(code: unknown): string {
  if (typeof code !== 'string' || !hasOwnKey(HEALTH_TEXTS, code)) return '';
  const key = HEALTH_TEXTS[code]!;
  return key ? t(key) : '';
}

function gpuLine(gpu: { name: string; memoryBytes: number | null }): string {
  if (gpu.memoryBytes === null || typeof gpu.memoryBytes !== 'number') return `${gpu.name}${t('（显存未知）')}`;
  return `${gpu.name}（${Math.round(gpu.memoryBytes / GIB)} GB）`;
}

function percentAsReported(value: number | null | undefined): string {
  return typeof value === 'number' ? `${value}%` : t('未知');
}

/**
 * What of a node's presence and load depends on the time alone: whether its load sample and its
 * queue sample still count. A view drawn at one time is right at another while this is the same.
 */
export function sampleFreshness(node: Node, now: number): number {
  return (isFreshSample(node.worker?.load?.sampledAt, now) ? 1 : 0) | (isFreshSample(node.nodeQueue?.sampledAt, now) ? 2 : 0);
}

export function nodePresence(node: Node, now: number = Date.now(), connected = true): NodePresence {
  const reachable = connected && node.online && node.channelReady;
  const worker = node.worker;
  const load = worker?.load;
  const queue = node.nodeQueue;
  const loadFresh = reachable && Boolean(load) && isFreshSample(load?.sampledAt, now);
  const queueFresh = reachable && Boolean(queue) && isFreshSample(queue?.sampledAt, now);
  const slots = loadFresh ? load!.availableSlots : null;
  const waiting = queueFresh ? queue!.waitingCount : null;

  let status: string;
  if (!connected) status = t('状态更新中');
  else if (!node.online) status = t('离线');
  else if (!node.channelReady) status = t('正在连接');
  else if ((queueFresh && queue!.paused) || (loadFresh && !worker!.accepting)) status = t('执行已暂停');
  else if (slots === null) status = t('在线 · 负载未知');
  else if (slots > 0) status = t('空闲');
  else status = t('忙碌 · 可排队');

  const hardware = worker?.hardware;
  const cpuText = hardware?.logicalCores ? t('CPU {{value1}} 线程', { value1: hardware.logicalCores }) : t('CPU 未提供');
  const gpus = hardware?.gpus ?? [];
  const gpuText = gpus.length > 0 ? t('GPU {{value1}} 张', { value1: gpus.length }) : t('GPU 未提供');
  const health = queueFresh ? queueHealthText(queue!.health) : '';
  const summary = t('{{value1}} · 空闲槽 {{value2}} · 等待 {{value3}} · {{value4}} · {{value5}}', {
    value1: status,
    value2: slots ?? t('未知'),
    value3: waiting ?? t('未知'),
    value4: cpuText,
    value5: gpuText,
  });

  const lines = [
    `Node ID：${node.id}`,
    summary,
    hardware
      ? t('{{value1}} · 内存 {{value2}} GB', { value1: hardware.cpuModel, value2: Math.round(hardware.memoryBytes / GIB) })
      : t('未提供硬件报告'),
    gpus.length > 0 ? gpus.map(gpuLine).join('、') : t('未提供 GPU 信息'),
    loadFresh
      ? t('CPU 使用率 {{value1}} · GPU 使用率 {{value2}}', { value1: percentAsReported(load!.cpuPercent), value2: percentAsReported(load!.gpuPercent) })
      : t('负载报告缺失或已过期'),
    loadFresh ? t('{{value1}} 秒前更新', { value1: sampleAgeSeconds(load!.sampledAt, now) }) : t('等待最新报告'),
    !queue ? t('对端未提供队列信息') : !queueFresh ? t('队列信息等待更新') : health,
  ];
  return { status, summary, detail: lines.filter(Boolean).join('\n'), loadFresh, queueFresh, slots, waiting, health };
}

/** Whole seconds since a sample, never below 0; the time must parse. */
export function sampleAgeSeconds(time: string, now: number): number {
  return Math.max(0, Math.floor((now - (parsedTime(time) ?? now)) / 1000));
}

export function nodeQueueCount(node: Node, now: number = Date.now()): number | null {
  const queue = node.nodeQueue;
  if (!node.online || !node.channelReady || !queue || !isFreshSample(queue.sampledAt, now)) return null;
  let occupied: number | null = null;
  if (isConcurrencyReport(queue.concurrency)) occupied = queue.concurrency.localOccupied + queue.concurrency.remoteOccupied;
  else if (isPlainObject(queue.workload) && typeof queue.workload.occupiedSlots === 'number') occupied = queue.workload.occupiedSlots;
  else if (node.worker?.load && isFreshSample(node.worker.load.sampledAt, now)) occupied = node.worker.load.runningTasks;
  return occupied === null ? null : queue.waitingCount + occupied;
}

export interface NodeLoad extends NodePresence {
  concurrency: ConcurrencyReport | null;
  queueCount: number | null;
  queueThreshold: number;
  queueFill: number | null;
  occupied: number | null;
  total: number | null;
  executing: number | null;
  paused: boolean;
  fill: number | null;
  cpu: number | null;
  memory: number | null;
  gpu: number | null;
  hardware: number | null;
  partial: boolean;
  label: string;
}

function executingOf(concurrency: ConcurrencyReport | null, workload: WorkloadReport | null): number | null {
  if (concurrency) return concurrency.localExecuting + concurrency.remoteExecuting;
  return workload ? workload.executingCount : null;
}

/** `nodeLoad(node, now, connected).executing` without working out the rest of the view. */
export function nodeExecuting(node: Node, now: number = Date.now(), connected = true): number | null {
  const queue = node.nodeQueue;
  if (!connected || !node.online || !node.channelReady || !queue || !isFreshSample(queue.sampledAt, now)) return null;
  return executingOf(isConcurrencyReport(queue.concurrency) ? queue.concurrency : null, isWorkloadReport(queue.workload) ? queue.workload : null);
}

export function nodeLoad(node: Node, now: number = Date.now(), connected = true): NodeLoad {
  const presence = nodePresence(node, now, connected);
  const load = presence.loadFresh ? node.worker!.load! : null;
  const queue = presence.queueFresh ? node.nodeQueue! : null;
  const concurrency = queue && isConcurrencyReport(queue.concurrency) ? queue.concurrency : null;
  const workload = queue && isWorkloadReport(queue.workload) ? queue.workload : null;
  const accepting = Boolean(node.worker?.accepting);

  let occupied: number | null = null;
  if (concurrency) occupied = concurrency.localOccupied + concurrency.remoteOccupied;
  else if (workload) occupied = workload.occupiedSlots;
  else if (load) occupied = load.runningTasks;

  let total: number | null = null;
  if (concurrency) total = null;
  else if (workload) total = workload.totalSlots;
  else if (load && accepting) total = load.runningTasks + load.availableSlots;

  const executing = executingOf(concurrency, workload);

  const paused = Boolean(queue?.paused) || (load !== null && !accepting);
  const fill = total !== null && total > 0 && occupied !== null ? Math.min(100, (occupied / total) * 100) : null;
  const cpu = percentOrNull(load?.cpuPercent);
  const memory = percentOrNull(load?.memoryUsedPercent);
  const gpu = percentOrNull(load?.gpuPercent);
  const known = [cpu, memory, gpu].filter((value): value is number => value !== null);
  const hardware = known.length > 0 ? Math.max(...known) : null;

  let label: string;
  if (executing !== null && executing > 0) label = t('执行中 {{value1}}', { value1: executing });
  else if (paused) label = t('执行已暂停');
  else if (executing === 0 && occupied !== null && occupied > 0) label = t('等待继续');
  else if (occupied === 0 && (concurrency !== null || (total !== null && total > 0))) label = t('空闲');
  else if (occupied === null) label = presence.status;
  else label = t('已占用 {{value1}}', { value1: occupied });

  const queueCount = connected ? nodeQueueCount(node, now) : null;
  return {
    ...presence,
    concurrency,
    queueCount,
    queueThreshold: QUEUE_REMINDER_THRESHOLD,
    queueFill: queueCount === null ? null : Math.min(100, (queueCount / QUEUE_REMINDER_THRESHOLD) * 100),
    occupied,
    total,
    executing,
    paused,
    fill,
    cpu,
    memory,
    gpu,
    hardware,
    partial: known.length < 3,
    label,
  };
}
