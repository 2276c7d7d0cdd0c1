// Why work does not reach a device or does not start there, as a list of checks computed from
// the snapshot alone. Reports are judged by a wider window than elsewhere (20 s old, 60 s ahead),
// because a diagnosis should not flag a peer whose clock is merely a little off.
import type { Bootstrap } from '../../records/bootstrap';
import type { Node } from '../../records/network';
import { t } from '../../shell/messages';

export type CheckState = 'ok' | 'warning' | 'blocked' | 'unknown';
export type CheckAction = 'retry' | 'network' | 'models' | 'execution';

export interface DiagnosisCheck {
  code: string;
  state: CheckState;
  title: string;
  detail: string;
  action?: CheckAction;
}

export interface Diagnosis {
  nodeID: string | null;
  name: string;
  local: boolean;
  lastContactAt: string | null;
  checks: DiagnosisCheck[];
}

const PROBE_LIMIT_MS = 60_000;
const SAMPLE_AGE_LIMIT_MS = 20_000;
const SAMPLE_AHEAD_LIMIT_MS = 60_000;
export const EXPECTED_PROTOCOL = 1;

export function recentSample(time: unknown, now: number): boolean {
  const value = typeof time === 'string' ? Date.parse(time) : Number.NaN;
  return Number.isFinite(value) && now - value <= SAMPLE_AGE_LIMIT_MS && value - now <= SAMPLE_AHEAD_LIMIT_MS;
}

const check = (code: string, state: CheckState, title: string, detail: string, action?: CheckAction): DiagnosisCheck =>
  action ? { code, state, title: t(title), detail: t(detail), action } : { code, state, title: t(title), detail: t(detail) };

type DiagnosisData = Pick<Bootstrap, 'network' | 'engine' | 'executionPolicy' | 'projects' | 'defaultModel'>;

function discoveryCheck(status: string | undefined): DiagnosisCheck {
  const state: CheckState = status === 'online' ? 'ok' : status === 'starting' ? 'unknown' : 'blocked';
  const title =
    status === 'online' ? '发现服务已启动' : status === 'disabled' ? '局域网发现已关闭' : status === 'starting' ? '发现服务正在启动' : '发现服务受限';
  const detail =
    status === 'online'
      ? '服务启动只表示可以尝试发现，仍需核对另一台设备的通信状态。'
      : '确认两台设备连接可互通的网络、Tarnwey 已打开，并检查系统是否允许应用通信。';
  return check('discovery', state, title, detail, 'retry');
}

function discoveryDiagnostics(data: DiagnosisData, now: number): DiagnosisCheck[] {
  const diagnostics = data.network.diagnostics;
  if (!diagnostics) return [];
  const checks: DiagnosisCheck[] = [];
  const probe = diagnostics.lastProbe;
  const probeAt = probe ? Date.parse(probe.at) : Number.NaN;
  if (probe && Number.isFinite(probeAt) && now - probeAt < PROBE_LIMIT_MS) {
    if (probe.stage === 'verified') checks.push(check('peer_probe', 'ok', '已完成一次对端身份探测', '该次探测已验证签名；配对与加密通道状态见具体设备。', 'retry'));
    else if (probe.stage === 'transport_failed')
      checks.push(
        check(
          'peer_probe',
          'warning',
          '收到发现信息，但未连通对端',
          '请在对端检查 Tarnwey 是否仍运行及局域网通信权限。超时也可能由网络隔离或地址变化引起，尚不能确定为防火墙。',
          'retry',
        ),
      );
    else checks.push(check('peer_probe', 'warning', '对端响应未通过身份验证', '请核对两端时间和版本。响应尚不可信，不会据此建立配对。', 'retry'));
  }
  const started = (active: boolean | undefined) => (active ? t('已启动') : t('未启动'));
  checks.push({
    code: 'transport',
    state: diagnostics.mdnsActive || diagnostics.udpActive ? 'ok' : 'unknown',
    title: t('发现通道'),
    detail: t('mDNS：{{value1}}；局域网 UDP：{{value2}}。通道启动不代表已发现对端。', {
      value1: started(diagnostics.mdnsActive),
      value2: started(diagnostics.udpActive),
    }),
  });
  if (diagnostics.incompatibleAnnouncementAt)
    checks.push(
      check('incompatible_discovery', 'warning', '检测到不同协议的发现广播', '广播来源尚未通过身份验证。请核对另一台 Tarnwey 的版本，再重新发现。', 'network'),
    );
  return checks;
}

export function localDiagnosis(data: DiagnosisData, connected: boolean, now: number = Date.now()): Diagnosis {
  const local = data.network.local ?? null;
  const policy = data.executionPolicy;
  const model = policy.model ?? data.defaultModel;
  const projects = data.projects as readonly { id?: unknown }[];
  const checks = [
    connected
      ? check('backend', 'ok', '工作区连接正常', '已连接本机服务。')
      : check('backend', 'blocked', '工作区正在重连', '下方保留上次状态，暂不能确认新的执行与控制结果。', 'retry'),
    local
      ? check('identity', 'ok', '本机身份已就绪', '继续使用当前 Node 和已有配对。')
      : check('identity', 'blocked', '本机身份未就绪', '等待应用启动；若持续失败，请检查本机数据目录是否可用。', 'network'),
    discoveryCheck(data.network.status),
    ...discoveryDiagnostics(data, now),
    data.engine.ready
      ? check('engine', 'ok', '执行引擎已就绪', '可以继续检查模型与任务条件。')
      : check('engine', 'blocked', '执行引擎未就绪', '等待引擎启动；持续失败时保留已有任务，检查本机运行环境。', 'models'),
    model && data.engine.models.some((candidate) => candidate.id === model)
      ? check('model', 'ok', '已配置可用模型', '当前目录中有该模型；实际调用结果以任务返回为准。')
      : check('model', 'blocked', '缺少可用模型', '打开模型设置完成连接，再检查执行模型。', 'models'),
    policy.enabled
      ? check('execution', 'ok', '已开启接收任务的执行能力', '仍需满足项目、模型和执行槽条件。')
      : check('execution', 'warning', '接收的任务会等待执行', '本机执行能力已关闭；可信任务仍可收件。本机会话不受此接收开关限制。', 'execution'),
  ];
  if (!policy.projectID || !projects.some((project) => project.id === policy.projectID))
    checks.push(check('project', 'warning', '接收任务的执行文件夹未配置', '在本机执行能力中选择文件夹。', 'execution'));
  return { nodeID: local?.id ?? null, name: local?.name ?? t('本机'), local: true, lastContactAt: null, checks };
}

function executionCheck(node: Node, now: number): DiagnosisCheck {
  if (!node.online || !node.channelReady) return check('execution', 'unknown', '执行能力待刷新', '恢复认证通信后才能确认当前能力和排队信息。');
  const worker = node.worker;
  if (!worker?.load || !recentSample(worker.load.sampledAt, now))
    return check('execution', 'unknown', '执行报告缺失或已过期', '不能据此推断空闲槽或执行开关。请刷新连接状态。', 'retry');
  if (worker.accepting)
    return check(
      'execution',
      'ok',
      '已开放执行资源',
      worker.load.availableSlots > 0 ? '报告显示有空闲槽，任务仍需通过最终准入。' : '当前没有空闲槽；指定任务仍在原 Node 排队，不会自动改派。',
    );
  return check('execution', 'warning', '对端暂未开放可执行资源', '请在对端检查执行开关、模型和文件夹。此报告不能单独确定是哪项未就绪。');
}

function queueCheck(node: Node, now: number): DiagnosisCheck {
  const queue = node.nodeQueue;
  if (!queue || !recentSample(queue.sampledAt, now)) return check('queue', 'unknown', '队列统计待确认', '对端未提供新鲜统计，排位以当前任务认证回执为准。');
  if (queue.paused) return check('queue', 'warning', '对端队列已暂停', '等待对端恢复后续执行；正在运行的任务不因此暂停。');
  return {
    code: 'queue',
    state: 'ok',
    title: t('队列统计已刷新'),
    detail: t('当前等待 {{value1}} 项。这是统计值，不是预计开始时间。', { value1: queue.waitingCount }),
  };
}

export function peerDiagnosis(node: Node, now: number = Date.now(), expectedProtocol = EXPECTED_PROTOCOL): Diagnosis {
  const channelUp = node.online && node.channelReady;
  const checks = [
    node.online
      ? check('presence', 'ok', '设备在线', '已观测到对端消息，继续检查信任与通道。', 'retry')
      : check('presence', 'blocked', '当前未连接到设备', '保持对端 Tarnwey 打开，确认网络互通后重试。未重新收到消息前，旧状态只供参考。', 'retry'),
    node.verified
      ? check('identity', 'ok', '设备身份已验证', '已校验设备签名。')
      : check('identity', 'unknown', '等待本次身份验证', '保存的配对不能证明对端本次启动已在线。'),
    node.protocolVersion === expectedProtocol
      ? node.verified
        ? check('protocol', 'ok', '节点协议兼容', '具体功能仍需要双方协商对应能力。')
        : check('protocol', 'unknown', '协议待确认', '具体功能仍需要双方协商对应能力。')
      : check('protocol', 'blocked', '节点协议不兼容', '核对两端版本并使用兼容版本后重试。'),
    node.trusted
      ? check('trust', 'ok', '已保存配对信任', '恢复通信会使用原信任关系。', 'network')
      : check('trust', 'blocked', '尚未配对', '在节点页核对双方短码和指纹，再完成配对。', 'network'),
    check(
      'channel',
      node.channelReady && node.online && node.trusted ? 'ok' : 'blocked',
      node.channelReady && node.online && node.trusted ? '加密通道已就绪' : '加密通道未就绪',
      node.trusted ? '重试会使用原身份恢复通道，不会重建配对或重发新任务。' : '先完成双向配对。',
      node.trusted ? 'retry' : 'network',
    ),
    executionCheck(node, now),
  ];
  if (channelUp) {
    checks.push(queueCheck(node, now));
    checks.push(
      node.capabilities?.includes('task-files-v1')
        ? check('files', 'ok', '支持任务文件传输', '文件仍按原任务路由与接收校验处理。')
        : check('files', 'warning', '对端尚不支持任务文件传输', '文字任务可继续使用；文件任务需在两端使用支持此能力的版本。'),
    );
  }
  const contact = typeof node.lastContactAt === 'string' && Number.isFinite(Date.parse(node.lastContactAt)) ? node.lastContactAt : null;
  return { nodeID: node.id, name: node.remark || node.name, local: false, lastContactAt: contact, checks };
}

/** Plain text to paste into a support request: no task text, path, address or credential. */
export function diagnosisSummary(diagnosis: Diagnosis, checkedAt: string): string {
  return [
    t('Tarnwey 连接诊断'),
    t('检查时间：{{value1}}', { value1: checkedAt }),
    diagnosis.local ? t('范围：本机') : t('范围：所选远端设备'),
    t('最近确认通信：{{value1}}', { value1: diagnosis.lastContactAt ?? t('本次启动尚未记录') }),
    ...diagnosis.checks.map((entry) => `${entry.code}: ${entry.state} · ${entry.title}`),
  ].join('\n');
}
