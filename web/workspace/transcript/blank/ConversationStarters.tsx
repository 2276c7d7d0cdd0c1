// Three starter requests for an empty composer. Choosing one only fills the composer: the user
// reads and edits it before sending.
import { ArrowRight, FileText, FolderSearch, GitPullRequest, type LucideIcon } from 'lucide-react';

import { t } from '../../../shell/messages';

interface Starter {
  icon: LucideIcon;
  title: string;
  detail: string;
  text: string;
}

export const CONVERSATION_STARTERS: readonly Starter[] = [
  {
    icon: FolderSearch,
    title: '了解这个项目',
    detail: '梳理结构，找到下一步',
    text: '请先阅读当前工作文件夹，梳理项目结构、主要功能和使用方式，再建议下一步值得做的工作。先分析，不修改文件。',
  },
  {
    icon: GitPullRequest,
    title: '检查当前改动',
    detail: '找出问题，说明验证方法',
    text: '请检查当前项目的改动，优先找出影响正确性和易用性的问题，说明具体位置、原因和建议的验证方法。先审查，不修改文件。',
  },
  {
    icon: FileText,
    title: '整理一份文档',
    detail: '把材料变成清楚的说明',
    text: '请根据我提供的材料整理一份简洁清楚的文档，先列出结构，并标注还需要我补充的信息。',
  },
];

export interface ConversationStartersProps {
  choose: (text: string) => void;
  disabled?: boolean;
  compact?: boolean;
}

export function ConversationStarters({ choose, disabled = false, compact = false }: ConversationStartersProps) {
  return (
    <div className={compact ? 'conversation-starters is-compact' : 'conversation-starters'} role="group" aria-label={t('从这些任务开始')}>
      {CONVERSATION_STARTERS.map(({ icon: Icon, title, detail, text }) => (
        <button key={title} type="button" className="conversation-starter" disabled={disabled} onClick={() => choose(t(text))}>
          <Icon size={16} aria-hidden="true" />
          <span className="conversation-starter-copy">
            <strong>{t(title)}</strong>
            <small>{t(detail)}</small>
          </span>
          <ArrowRight size={14} aria-hidden="true" />
        </button>
      ))}
      <p className="conversation-starters-note">{t('选择后填入输入框，你可以修改后再发送。')}</p>
    </div>
  );
}
