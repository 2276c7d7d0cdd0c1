// The preview's toolbar: size, save-as, the desktop's open actions, quote, edit, source view and
// the search of the visible part.
import { Code, Copy, Download, FolderOpen, Maximize2, Minimize2, PencilLine, Quote } from 'lucide-react';

import { isDesktop } from '../../shell/bridge';
import { t } from '../../shell/messages';
import { MAX_SEARCH_MATCHES, openWithEntries } from './preview-rules';

interface PreviewToolbarProps {
  name: string;
  maximised: boolean;
  toggleMaximised: () => void;
  busy: boolean;
  unsaved: boolean;
  editing: boolean;
  canEdit: boolean;
  canQuote: boolean;
  markdown: boolean;
  showSource: boolean;
  toggleSource: () => void;
  applications: readonly string[];
  searching: boolean;
  query: string;
  setQuery: (query: string) => void;
  matches: number;
  open: (how: string) => void;
  saveAs: () => void;
  edit: () => void;
  quote: () => void;
}

export function PreviewToolbar(props: PreviewToolbarProps) {
  const { busy } = props;
  return (
    <div className="office-file-toolbar">
      <button type="button" className="file-action" onClick={props.toggleMaximised}>
        {props.maximised ? <Minimize2 size={14} aria-hidden /> : <Maximize2 size={14} aria-hidden />}
        <span>{props.maximised ? t('还原窗口') : t('最大化预览')}</span>
      </button>
      <button type="button" className="file-action" disabled={busy || props.unsaved} onClick={props.saveAs}>
        <Download size={14} aria-hidden />
        <span>{t('另存为')}</span>
      </button>
      {isDesktop ? (
        <>
          <button type="button" className="file-action" disabled={busy} onClick={() => props.open('folder')}>
            <FolderOpen size={14} aria-hidden />
            <span>{t('在文件夹中打开')}</span>
          </button>
          <select
            aria-label={t('打开方式')}
            value=""
            disabled={busy}
            onChange={(event) => {
              if (event.target.value) props.open(event.target.value);
            }}
          >
            <option value="" disabled>
              {t('打开方式')}
            </option>
            {openWithEntries(props.name, props.applications).map((entry) => (
              <option key={entry.value} value={entry.value}>
                {entry.label}
              </option>
            ))}
          </select>
          <button type="button" className="file-action" disabled={busy} onClick={() => props.open('copy')}>
            <Copy size={14} aria-hidden />
            <span>{t('复制路径')}</span>
          </button>
        </>
      ) : null}
      <button
        type="button"
        className="file-action"
        disabled={!props.canQuote}
        onMouseDown={(event) => event.preventDefault()}
        onClick={props.quote}
      >
        <Quote size={14} aria-hidden />
        <span>{t('引用到聊天')}</span>
      </button>
      {props.canEdit ? (
        <button type="button" className="file-action" disabled={busy} onClick={props.edit}>
          <PencilLine size={14} aria-hidden />
          <span>{t('编辑')}</span>
        </button>
      ) : null}
      {props.markdown ? (
        <button type="button" className="file-action" onClick={props.toggleSource}>
          <Code size={14} aria-hidden />
          <span>{props.showSource ? t('排版预览') : t('查看源码')}</span>
        </button>
      ) : null}
      {props.searching ? (
        <label className="office-search">
          <input
            type="search"
            aria-label={t('查找本页内容')}
            placeholder={t('查找本页内容')}
            value={props.query}
            onChange={(event) => props.setQuery(event.target.value)}
          />
          {props.query ? (
            <output aria-live="polite">
              {props.matches}
              {props.matches >= MAX_SEARCH_MATCHES ? '+' : ''}
            </output>
          ) : null}
        </label>
      ) : null}
    </div>
  );
}
