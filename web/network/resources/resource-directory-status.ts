import type { ProjectSummary, ResourceCapability, ResourceDirectoryNode } from '../../records/knowledge';
import { t } from '../../shell/messages';
import { ownValue } from '../../shell/own-key';

const STATE_TEXTS: Readonly<Record<string, string>> = {
  unconfigured: '尚未选择工作目录',
  scanning: '正在建立目录',
  ready: '目录已更新',
  partial: '已建立部分目录',
  error: '目录更新失败',
};

const STATUS_TEXTS: Readonly<Record<string, string>> = {
  stale: '等待更新',
  offline: '离线 · 保留上次目录',
  unsupported: '此版本未提供资源目录',
  unknown: '目录尚未确认',
  timeout: '查询超时',
};

const UNCONFIRMED = '目录尚未确认';

function own(table: Readonly<Record<string, string>>, key: string | undefined): string | undefined {
  return key !== undefined ? ownValue(table, key) : undefined;
}

export function resourceDirectoryStatusText(node: ResourceDirectoryNode): string {
  if (node.status === 'current') return t(own(STATE_TEXTS, node.head?.state) ?? UNCONFIRMED);
  return t(own(STATUS_TEXTS, node.status) ?? UNCONFIRMED);
}

/** This Node shows its full path; other machines only the name they registered. */
export function workDirectoryText(
  node: ResourceDirectoryNode,
  localNodeID: string | undefined,
  projects: readonly ProjectSummary[],
): string {
  const head = node.head;
  if (node.nodeID === localNodeID && head?.workspaceID) {
    const directory = projects.find((project) => project.id === head.workspaceID)?.directory;
    if (directory) return directory;
  }
  if (head?.workspaceName) return head.workspaceName;
  return head?.state === 'unconfigured' ? t('尚未选择工作目录') : t(UNCONFIRMED);
}

export function capabilityText(capability: ResourceCapability): string {
  if (capability.status === 'available') return capability.version || t('可用');
  if (capability.status === 'unavailable') return t('未发现');
  return t('待确认');
}
