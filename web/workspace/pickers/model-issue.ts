// What keeps a send from going out for want of a model, and how the picker explains it.
import type { EngineModel } from '../../records/bootstrap';

export type ModelIssue = 'engine' | 'empty' | 'selection';

export function modelIssue(engine: { ready: boolean; error: string | null }, models: readonly EngineModel[], modelID: string): ModelIssue | null {
  if (!engine.ready || (engine.error ?? '') !== '') return 'engine';
  if (models.length === 0) return 'empty';
  if (!models.some((model) => model.id === modelID)) return 'selection';
  return null;
}

export function modelIssueText(issue: ModelIssue, owner: boolean): { title: string; description: string } {
  if (issue === 'engine') return { title: '模型服务尚未就绪', description: '请稍后重试，或查看连接诊断。已输入的内容会保留。' };
  if (issue === 'selection') return { title: '请选择一个可用模型', description: '当前选择未出现在可用模型列表中，请重新选择；也可检查原账号配置。' };
  return {
    title: '本机暂无可选模型',
    description: owner ? '添加一个模型账号，或检查已有账号配置，即可在这里选择模型。' : '请联系工作区创建者添加或检查模型账号。你的草稿会保留。',
  };
}

export interface ModelGuideInput {
  /** The draft was already signed (its request went out once): a retry never waits for a model. */
  signed: boolean;
  selected: boolean;
  owner: boolean;
  /** The local pickers apply: a new conversation whose work stays here. */
  picksHere: boolean;
  issue: ModelIssue | null;
  targetMode: 'automatic' | 'preferred' | 'locked';
}

/** Whether a new conversation must set up a model before it is sent, and whether it can instead go elsewhere. */
export function modelGuide({ signed, selected, owner, picksHere, issue, targetMode }: ModelGuideInput): { required: boolean; canSchedule: boolean } {
  const required = !signed && !selected && picksHere && issue !== null;
  return { required, canSchedule: required && owner && targetMode !== 'locked' };
}
