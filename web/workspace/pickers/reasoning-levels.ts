// Reasoning levels: how a level reads, and which levels a model offers. A stored level the model no
// longer offers stays visible (and refused) rather than silently turning into the default.
import type { EngineModel } from '../../records/bootstrap';
import { t } from '../../shell/messages';
import { ownValue } from '../../shell/own-key';
import { isReasoningLevel } from '../drafts/draft-model';

const levelLabels: Readonly<Record<string, string>> = {
  none: '关闭思考',
  minimal: '极低',
  low: '低',
  medium: '中',
  high: '高',
  xhigh: '很高',
  max: '最高',
  ultra: '超高',
  thinking: '开启思考',
};

export function reasoningLevelLabel(level: string | null | undefined): string {
  if (level === null || level === undefined) return t('自动（模型默认）');
  const label = ownValue(levelLabels, level);
  return label === undefined ? level : t(label);
}

/** The model's levels in its order, each once. */
export function modelReasoningLevels(model: Pick<EngineModel, 'reasoningEfforts'> | null | undefined): string[] {
  return [...new Set((model?.reasoningEfforts ?? []).filter((level): level is string => typeof level === 'string'))];
}

/** The default always works; anything else only when it is a well-formed level the model offers. */
export function isUsableLevel(model: Pick<EngineModel, 'reasoningEfforts'> | null | undefined, level: string | null): boolean {
  if (level === null) return true;
  return isReasoningLevel(level) && modelReasoningLevels(model).includes(level);
}
