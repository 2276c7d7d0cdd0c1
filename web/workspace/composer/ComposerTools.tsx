// The composer toolbar's "@" and "#" buttons, which open the completion menus at the cursor.
import { AtSign, Hash } from 'lucide-react';

import { t } from '../../shell/messages';
import { memoLocalised } from '../../shell/localised-memo';
import { useLanguage } from '../../shell/use-language';

export interface ComposerToolsProps {
  menu: 'mention' | 'knowledge' | 'slash' | null;
  /** Which scopes the "@" button offers; none hides it. */
  mention: 'both' | 'devices' | 'files' | null;
  knowledge: boolean;
  hasTarget: boolean;
  disabled: boolean;
  toggle: (kind: 'mention' | 'knowledge') => void;
}

const MENTION_LABELS = { both: '引用设备或工作区文件 (@)', devices: '选择执行 Node', files: '引用工作区文件 (@)' } as const;

// Memoised: typing redraws the composer around it, never its own props; its labels follow the language.
export const ComposerTools = memoLocalised(function ComposerTools({ menu, mention, knowledge, hasTarget, disabled, toggle }: ComposerToolsProps) {
  useLanguage();
  return (
    <>
      {mention ? (
        <button
          type="button"
          className={`composer-tool composer-mention${menu === 'mention' ? ' active' : ''}${hasTarget ? ' has-target' : ''}`}
          aria-label={t(MENTION_LABELS[mention])}
          title={t(MENTION_LABELS[mention])}
          disabled={disabled}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => toggle('mention')}
        >
          <AtSign size={15} aria-hidden />
        </button>
      ) : null}
      {knowledge ? (
        <button
          type="button"
          className={`composer-tool composer-knowledge${menu === 'knowledge' ? ' active' : ''}`}
          aria-label={t('引用记忆或 Skill (#)')}
          title={t('引用记忆或 Skill (#)')}
          disabled={disabled}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => toggle('knowledge')}
        >
          <Hash size={15} aria-hidden />
        </button>
      ) : null}
    </>
  );
});
