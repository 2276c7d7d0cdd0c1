// How each kind of attention item is named and drawn. Labels are the Chinese source texts; the
// page looks them up when it renders.
import { CheckCheck, CircleAlert, CirclePause, ClipboardCheck, MessageCircleQuestionMark, ShieldCheck, type LucideIcon } from 'lucide-react';

import type { AttentionFilter, AttentionKind } from './attention-records';

export const attentionKindLabels: Readonly<Record<AttentionKind, string>> = Object.freeze({
  approval: '待审批',
  input: '待回答',
  review: '已完成',
  interrupted: '执行中断',
  failed: '需要检查',
  completed: '已完成',
});

export const attentionKindIcons: Readonly<Record<AttentionKind, LucideIcon>> = Object.freeze({
  approval: ShieldCheck,
  input: MessageCircleQuestionMark,
  review: ClipboardCheck,
  interrupted: CirclePause,
  failed: CircleAlert,
  completed: CheckCheck,
});

/** The filter buttons, in order; "review" and "completed" items show under "全部" only. */
export const attentionFilters: readonly { filter: AttentionFilter; label: string }[] = Object.freeze([
  { filter: 'all', label: '全部' },
  { filter: 'approval', label: attentionKindLabels.approval },
  { filter: 'input', label: attentionKindLabels.input },
  { filter: 'interrupted', label: attentionKindLabels.interrupted },
  { filter: 'failed', label: attentionKindLabels.failed },
]);
