// The details of one paired machine: queue numbers, hardware load, hardware report and the open
// conversations sent to it.
import type { Node } from '../../records/network';
import { currentLanguage, t } from '../../shell/messages';
import type { ConversationItem } from '../../workspace/records/conversation-items';
import { conversationItemStateText } from '../../workspace/records/conversation-status';
import { nodeLabel } from '../../workspace/records/node-name';
import { openConversationsForNode } from '../node-conversations';
import { formatBinarySize, formatPercent, QUEUE_REMINDER_THRESHOLD, type NodeLoad } from '../node-presence';

const SHOWN_CONVERSATIONS = 3;

function Row({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <>
      <dt>{label}</dt>
      <dd>{children}</dd>
    </>
  );
}

function localDateTime(time: string | undefined): string {
  const value = typeof time === 'string' ? Date.parse(time) : Number.NaN;
  return Number.isFinite(value) ? new Date(value).toLocaleString(currentLanguage()) : '—';
}

export function MachineInfo({ node, view, items }: { node: Node; view: NodeLoad; items: readonly ConversationItem[] }) {
  const load = view.loadFresh ? node.worker?.load : undefined;
  const hardware = node.worker?.hardware;
  const conversations = openConversationsForNode(node.id, items);
  const sampled = load ? Date.parse(load.sampledAt) : Number.NaN;
  return (
    <div className="machine-info">
      <h4>{nodeLabel(node)}</h4>
      <p className="machine-info-status">{view.health ? `${view.status} · ${view.health}` : view.status}</p>
      <section>
        <h5>{t('任务队列')}</h5>
        <dl>
          <Row label={t('队列 / 提醒线')}>{`${view.queueCount ?? '—'} / ${QUEUE_REMINDER_THRESHOLD}`}</Row>
          {view.concurrency ? (
            <>
              <Row label={t('本机任务占用')}>{t('{{count}} 项 · 不设固定上限', { count: view.concurrency.localOccupied })}</Row>
              <Row label={t('其他机器任务占用 / 上限')}>{`${view.concurrency.remoteOccupied} / ${view.concurrency.remoteLimit}`}</Row>
            </>
          ) : (
            <Row label={t('执行占用 / 并发容量')}>{`${view.occupied ?? '—'} / ${view.total ?? '—'}`}</Row>
          )}
          <Row label={t('执行中')}>{view.executing ?? t('未知')}</Row>
          <Row label={t('等待')}>{view.waiting ?? t('未知')}</Row>
        </dl>
        <p className="machine-info-note">{t('队列包含正在执行、等待和保留的任务。10 是提醒线，可在本机确认后继续提交。')}</p>
        {view.executing === null && <p className="machine-info-note">{t('对端未提供有效的执行中统计。')}</p>}
      </section>
      <section>
        <h5>{t('硬件负载 {{value1}}', { value1: formatPercent(view.hardware) })}</h5>
        <dl>
          <Row label="CPU">{formatPercent(view.cpu)}</Row>
          <Row label={t('内存')}>{formatPercent(view.memory)}</Row>
          <Row label="GPU">{formatPercent(view.gpu)}</Row>
          <Row label={t('可用内存')}>{load ? formatBinarySize(load.memoryAvailableBytes) : t('未知')}</Row>
          <Row label={t('可用显存')}>{load ? formatBinarySize(load.gpuMemoryAvailableBytes) : t('未知')}</Row>
          <Row label={t('可用磁盘')}>{load ? formatBinarySize(load.diskAvailableBytes) : t('未知')}</Row>
        </dl>
        <p className="machine-info-note">{t('图标取 CPU、内存、GPU 有效使用率中的最高值；未提供的指标不参与计算。')}</p>
        <p className="machine-info-note">
          {load && Number.isFinite(sampled)
            ? t('采样时间：{{value1}}', { value1: new Date(sampled).toLocaleTimeString(currentLanguage()) }) + (view.partial ? ` · ${t('部分指标未知')}` : '')
            : t('负载报告缺失或已过期')}
        </p>
      </section>
      <section>
        <h5>{t('硬件信息')}</h5>
        {hardware ? (
          <>
            <dl>
              <Row label={t('系统')}>{`${hardware.platform === 'win32' ? 'Windows' : (hardware.platform ?? '')} ${hardware.release ?? ''} · ${hardware.architecture ?? ''}`}</Row>
              <Row label="CPU">{hardware.cpuModel}</Row>
              <Row label={t('核心 / 线程')}>{`${hardware.physicalCores ?? '—'} / ${hardware.logicalCores}`}</Row>
              <Row label={t('总内存')}>{formatBinarySize(hardware.memoryBytes)}</Row>
              <Row label={t('磁盘容量')}>{formatBinarySize(hardware.diskBytes)}</Row>
              <Row label="GPU">
                {hardware.gpus.length > 0
                  ? hardware.gpus.map((gpu, index) => <span key={index}>{`${gpu.name} · ${formatBinarySize(gpu.memoryBytes)}`}</span>)
                  : t('未提供 GPU 信息')}
              </Row>
            </dl>
            <p className="machine-info-note">{t('硬件报告：{{value1}}', { value1: localDateTime(hardware.collectedAt) })}</p>
          </>
        ) : (
          <p className="machine-info-note">{t('未提供硬件报告')}</p>
        )}
      </section>
      <section>
        <h5>{t('相关会话 {{count}}', { count: conversations.length })}</h5>
        <p className="machine-info-note">{t('仅列出当前可见、发往这台机器的未结束会话。')}</p>
        <ul>
          {conversations.slice(0, SHOWN_CONVERSATIONS).map((item) => (
            <li key={item.key}>
              <span>{item.title}</span>
              <small>{conversationItemStateText(item)}</small>
            </li>
          ))}
        </ul>
      </section>
      <p className="machine-info-id">{`Node ID · ${node.id}`}</p>
    </div>
  );
}
