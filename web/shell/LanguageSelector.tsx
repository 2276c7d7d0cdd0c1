import { Languages } from 'lucide-react';
import { useState } from 'react';

import { changeLanguage } from './language';
import { t, translateServiceText } from './messages';
import { useLanguage } from './use-language';

const SAVE_FAILED = '语言设置未能保存，请重试。';

export function LanguageSelector() {
  const language = useLanguage();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  const onChange = async (next: string) => {
    setBusy(true);
    setError('');
    try {
      await changeLanguage(next);
    } catch {
      setError(SAVE_FAILED);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="language-control">
      <label>
        <Languages size={16} aria-hidden="true" />
        <span>{t('界面语言')}</span>
        <select
          aria-label={t('界面语言')}
          value={language}
          disabled={busy}
          onChange={(event) => void onChange(event.target.value)}
        >
          <option value="zh-CN" lang="zh-CN">
            {'简体中文' /* i18n-exempt: a language's own name is never translated */}
          </option>
          <option value="en" lang="en">
            English
          </option>
        </select>
      </label>
      {error && <small role="alert">{translateServiceText(error)}</small>}
    </div>
  );
}
