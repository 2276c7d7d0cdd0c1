// The texts of the journey's stage states.
import { t } from '../../shell/messages';
import type { StageState } from './transfers';

const stageTexts: Readonly<Record<StageState, string>> = {
  active: '执行中',
  waiting: '等待',
  complete: '已完成',
  failed: '执行失败',
  unknown: '状态待更新',
  stopped: '已停止',
};

export function stageStateText(state: StageState): string {
  return t(stageTexts[state]);
}
