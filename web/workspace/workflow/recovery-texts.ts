// The plain words of the recovery diagnostics: what a step waits for, why a device was refused and
// what happens next.
import type { PlacementReason, StepDiagnostics } from '../../records/workflow';
import { t } from '../../shell/messages';
import { ownValue } from '../../shell/own-key';

const planningPhaseTexts: Readonly<Record<string, string>> = {
  placement: '正在检查规划条件',
  queued: '规划已排队',
  running: '正在分析与规划',
  admitted: '已获槽位',
  rejected: 'Node 已拒绝规划',
  attention: '等待规划反馈',
  unknown: '规划状态待确认',
  failed: '规划失败',
  completed: '规划已完成',
  stopped: '规划已停止',
};

const stepPhaseTexts: Readonly<Record<string, string>> = {
  dependency: '等待前置步骤',
  placement: '正在检查执行条件',
  materials: '正在准备输入材料',
  queued: '已进入执行队列',
  dispatching: '正在确认任务投递',
  running: '正在执行',
  held: '此项工作已暂缓',
  admitted: '已获执行槽',
  rejected: 'Node 已拒绝执行',
  attention: '等待执行反馈',
  unknown: '执行状态待确认',
  failed: '执行失败',
  completed: '已完成',
  paused: '已暂停派发',
  stopping: '正在确认停止',
  stopped: '已停止',
  confirmation: '等待排队确认',
};

const own = ownValue;

export function diagnosticPhaseText(phase: string, planning: boolean): string {
  const text = (planning ? own(planningPhaseTexts, phase) : undefined) ?? own(stepPhaseTexts, phase);
  return text ? t(text) : '';
}

const reasonTexts: Readonly<Record<string, string>> = {
  node_offline: '当前未连接到设备',
  channel_unavailable: '加密通道未就绪',
  trust_required: '尚未配对',
  topology_unavailable: '协作 Brain 连接尚未就绪',
  capability_unsupported: '此设备尚不支持协作执行',
  report_missing: '执行能力报告待确认',
  report_stale: '执行能力报告已过期',
  execution_unavailable: '对端暂未开放执行，请在该设备检查执行开关、模型和文件夹。',
  software_unavailable: '当前报告显示 {{software}} 不可用',
  software_unknown: '{{software}} 的可用状态待确认',
  hardware_unavailable: '设备硬件报告未满足本步骤要求',
  hardware_unknown: '所需硬件能力待确认',
  project_unavailable: '本机执行文件夹未就绪',
  model_unavailable: '本机所选模型当前不可用',
  engine_unavailable: '本机执行引擎尚未就绪',
  queue_unavailable: '本机队列暂不接受新任务',
  target_restricted: '此设备不符合当前指定或转交范围',
  no_eligible_node: '当前没有满足要求的设备',
};

const hardwareItems: Readonly<Record<string, string>> = {
  platform: '操作系统',
  architecture: '处理器架构',
  minimumLogicalCores: '逻辑核心数',
  minimumMemoryBytes: '内存容量',
  gpu: 'GPU',
  minimumGpuMemoryBytes: '显存容量',
};

const memoryRequirements = new Set(['minimumMemoryBytes', 'minimumGpuMemoryBytes']);
const GIB = 1024 ** 3;

/** Bytes in GiB with at most one decimal; a whole number shows none. */
export function formatGiB(bytes: number): string {
  const rounded = Math.round((bytes / GIB) * 10) / 10;
  return `${Number.isInteger(rounded) ? rounded.toFixed(0) : rounded.toFixed(1)} GiB`;
}

function hardwareValue(requirement: string, value: unknown): string {
  if (value === null || value === undefined) return t('待确认');
  if (typeof value === 'boolean') return value ? t('有') : t('无');
  if (typeof value === 'number' && memoryRequirements.has(requirement)) return formatGiB(value);
  return String(value);
}

export function placementReasonText(reason: PlacementReason): string {
  if ('hardware' in reason) {
    const { requirement, required, reported } = reason.hardware;
    const item = own(hardwareItems, requirement);
    return t('{{item}}：要求 {{required}}，报告 {{reported}}', {
      item: item ? t(item) : requirement,
      required: hardwareValue(requirement, required),
      reported: hardwareValue(requirement, reported),
    });
  }
  const text = own(reasonTexts, reason.code);
  return text ? t(text, { software: reason.software ?? '' }) : '';
}

const hintTexts: Readonly<Record<string, string>> = {
  materials: '输入材料准备完成后，会继续检查并派发原步骤。',
  unknown: '正在核对原执行，不会因此创建另一份执行。',
  dispatching: '正在核对原执行，不会因此创建另一份执行。',
  queued: '等待原设备处理；排位不代表预计开始时间。',
  held: '请在执行设备的队列中恢复此项工作。',
  admitted: '原设备已接单，正在等待执行进度。',
  rejected: '查看拒绝原因，等待原执行结束后再决定是否重试。',
  paused: '继续派发后才会启动新步骤，已入队的执行会继续。',
  stopping: '等待原执行确认停止，暂不能重试。',
  failed: '确认旧执行已结束后可重试；已完成的部分会保留。',
  placement: '尚未派发；条件恢复后会自动重新检查执行条件。',
};

export function recoveryHint(step: Pick<StepDiagnostics, 'phase' | 'recovery'>): string {
  if (step.phase === 'dependency') return step.recovery === 'user_action' ? t('前置步骤尚未完成，请查看其失败或停止记录。') : '';
  const hint = own(hintTexts, step.phase);
  return hint ? t(hint) : '';
}

/** Whether a diagnostic step needs to be shown: it is stuck in a way the user can see or act on. */
export function diagnosticNeedsAttention(step: StepDiagnostics): boolean {
  if (['failed', 'unknown', 'held', 'rejected'].includes(step.phase)) return true;
  if (step.phase === 'placement') return step.nodes.every((node) => node.reasons.length > 0);
  return step.phase === 'dependency' && step.recovery === 'user_action';
}
