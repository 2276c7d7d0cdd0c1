import { Copy } from 'lucide-react';
import { useRef, useState } from 'react';

import { t } from '../../../shell/messages';
import { findPlatform } from '../provider-platforms';

type CopyMark = { url: string; state: 'copying' | 'copied' | 'failed' } | null;

export function PlatformHelp({ platformID, filledForm }: { platformID: string; filledForm: boolean }) {
  const platform = findPlatform(platformID);
  const [mark, setMark] = useState<CopyMark>(null);
  const copying = useRef(false);
  if (!platform) return null;

  const copy = async () => {
    if (copying.current) return;
    copying.current = true;
    const url = platform.docsURL;
    setMark({ url, state: 'copying' });
    try {
      if (!navigator.clipboard?.writeText) throw new Error('Clipboard unavailable');
      await navigator.clipboard.writeText(url);
      setMark({ url, state: 'copied' });
    } catch {
      setMark({ url, state: 'failed' });
    } finally {
      copying.current = false;
    }
  };
  const own = mark?.url === platform.docsURL ? mark : null;

  return (
    <div className="provider-platform-help" data-platform={platform.id}>
      {filledForm && <p>{t('当前引擎目录未提供此平台，已打开兼容配置。请填写平台提供的模型 ID 后保存。')}</p>}
      <p>{t('使用平台 API Key 连接后，可选择该账号可用的模型；实际可用性和额度由平台决定。')}</p>
      <h4>{t('{{platform}} 官方文档', { platform: t(platform.label) })}</h4>
      <label className="field">
        <span>{t('接入文档链接')}</span>
        <input readOnly value={platform.docsURL} onFocus={(event) => event.currentTarget.select()} />
      </label>
      <button type="button" className="button" disabled={own?.state === 'copying'} onClick={() => void copy()}>
        <Copy size={14} aria-hidden="true" />
        {t('复制接入文档链接')}
      </button>
      {own?.state === 'copied' && <span role="status">{t('已复制到剪贴板')}</span>}
      {own?.state === 'failed' && <span role="alert">{t('复制失败，请选中文字后按 Ctrl+C。')}</span>}
    </div>
  );
}
