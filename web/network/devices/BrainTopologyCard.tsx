// One Brain: its Master Host and the Workers registered with it, with their last reports.
import type { Brain, BrainWorker, Node } from '../../records/network';
import { currentLanguage, t } from '../../shell/messages';
import { nodeLoad } from '../node-presence';
import '../settings-pages.css';

const GIB = 1024 ** 3;
const WORKER_REPORT_LIMIT_MS = 30_000;

export function formatGigabytes(bytes: number | null | undefined): string {
  if (typeof bytes !== 'number' || !Number.isFinite(bytes)) return t('未知');
  const value = bytes / GIB;
  return value >= 10 ? `${Math.round(value)} GB` : `${value.toFixed(1)} GB`;
}

/** Unlike the shared freshness rule, a sample of exactly 30 s, or one from the future, still counts here. */
export function isWorkerReportCurrent(sampledAt: string | undefined, now: number): boolean {
  const time = typeof sampledAt === 'string' ? Date.parse(sampledAt) : Number.NaN;
  return Number.isFinite(time) && now - time <= WORKER_REPORT_LIMIT_MS;
}

export function localTimeOfDay(time: string | undefined): string {
  const value = typeof time === 'string' ? Date.parse(time) : Number.NaN;
  return Number.isFinite(value) ? new Date(value).toLocaleTimeString(currentLanguage()) : '—';
}

export interface BrainTopologyCardProps {
  brain: Brain;
  nodes: readonly Node[];
  localNodeID?: string | null;
  now: number;
}

export function BrainTopologyCard({ brain, nodes, localNodeID, now }: BrainTopologyCardProps) {
  const online = Boolean(brain.online);
  const stateText = brain.state === 'provisional' ? t('形成中') : online ? t('可调度') : t('已暂停');
  const workers = brain.workers ?? [];
  return (
    <article className={online ? 'brain-card online' : 'brain-card paused'}>
      <header className="brain-card-heading">
        <div>
          <span className="eyebrow">{brain.hosted ? 'HOSTED BRAIN' : 'REGISTERED BRAIN'}</span>
          <h4>{brain.name}</h4>
        </div>
        <span className="brain-state">
          <span className={online ? 'status-dot online' : 'status-dot'} aria-hidden="true" />
          {stateText}
        </span>
      </header>
      <dl className="brain-details">
        <dt>Master Host</dt>
        <dd className="mono">
          {brain.masterNodeID && brain.masterNodeID === localNodeID ? t('本机 · ') : ''}
          {brain.masterNodeID}
        </dd>
        <dt>Brain ID</dt>
        <dd className="mono">{brain.id}</dd>
        <dt>{t('任务队列')}</dt>
        <dd>{t('{{value1}} 个未结束任务', { value1: brain.queueDepth ?? 0 })}</dd>
      </dl>
      {workers.length === 0 ? (
        <p className="brain-empty">{t('当前没有带可用槽位的受信 Worker 报告。')}</p>
      ) : (
        <ul className="brain-workers">
          {workers.map((worker) => (
            <WorkerEntry key={worker.nodeID} worker={worker} node={nodes.find((node) => node.id === worker.nodeID)} local={worker.nodeID === localNodeID} now={now} />
          ))}
        </ul>
      )}
    </article>
  );
}

function WorkerEntry({ worker, node, local, now }: { worker: BrainWorker; node: Node | undefined; local: boolean; now: number }) {
  const load = worker.load;
  const current = isWorkerReportCurrent(load?.sampledAt, now);
  const concurrency = node ? nodeLoad(node, now, true).concurrency : null;
  const limit = concurrency ? concurrency.remoteLimit : current && worker.accepting && load ? load.runningTasks + load.availableSlots : null;
  const hardware = worker.hardware;
  const cpu = typeof load?.cpuPercent === 'number' ? `${Math.round(load.cpuPercent)}%` : t('未知');
  const memory = typeof load?.memoryUsedPercent === 'number' ? Math.round(load.memoryUsedPercent) : t('未知');
  const gpus = hardware?.gpus ?? [];
  const projects = worker.projects ?? [];
  return (
    <li className={current ? 'brain-worker' : 'brain-worker stale'}>
      <div className="brain-worker-heading">
        <strong>Worker {local ? t('本机') : worker.nodeID.slice(0, 8)}</strong>
        <span>{current && load ? t('可立即执行 {{value1}} 项', { value1: load.availableSlots }) : t('报告已过期')}</span>
      </div>
      {(concurrency || limit !== null) && (
        <p>
          {concurrency && `${t('本机任务不设固定上限')} · `}
          {limit !== null && <strong>{t('其他机器任务并发上限：{{count}}', { count: limit })}</strong>}
        </p>
      )}
      <p>
        {t('{{value1}} · {{value2}} 线程 · 内存{{value3}} {{value4}}', {
          value1: hardware?.cpuModel ?? t('未知'),
          value2: hardware?.logicalCores ?? t('未知'),
          value3: ' ',
          value4: formatGigabytes(hardware?.memoryBytes),
        })}
      </p>
      <p>
        {t('CPU{{value1}} {{value2}} {{value3}}内存 {{value4}}%{{value5}}磁盘可用{{value6}} {{value7}}', {
          value1: ' ',
          value2: cpu,
          value3: ' · ',
          value4: memory,
          value5: ' · ',
          value6: ' ',
          value7: formatGigabytes(load?.diskAvailableBytes),
        })}
      </p>
      <p>
        GPU{' '}
        {gpus.length > 0
          ? gpus.map((gpu) => (gpu.memoryBytes ? `${gpu.name} ${formatGigabytes(gpu.memoryBytes)}` : gpu.name)).join(' / ')
          : t('无或未检测到')}
      </p>
      <small>
        {t('{{value1}} {{value2}}采样 {{value3}}', {
          value1: projects.length > 0 ? t('授权项目：{{value1}}', { value1: projects.map((project) => project.name).join('、') }) : t('没有对 Brain 公开项目资源'),
          value2: ' · ',
          value3: localTimeOfDay(load?.sampledAt),
        })}
      </small>
    </li>
  );
}
