// One file inside the page: documents through the parts the local service renders, PDF pages,
// images, audio and video from the file's bytes; with search, quoting, editing and saving.
import { lazy, Suspense, useCallback, useEffect, useRef, useState } from 'react';

import { officeErrorText } from '../../shell/api';
import { FileName } from '../../shell/file-name';
import { fileApplications, isDesktop } from '../../shell/bridge';
import { t } from '../../shell/messages';
import { Modal, useUnsavedChangesGuard } from '../../shell/widgets';
import { FILE_QUOTE_EVENT, type FileQuoteDetail } from '../../workspace/composer/use-composer-apply';
import { MarkdownMessage } from '../../workspace/markdown/LazyMarkdownMessage';
import { documentKindOf, mediaKindOf } from '../file-kinds';
import { BlurredSurroundings } from './BlurredSurroundings';
import type { ChosenCell } from './document-page';
import { ImageViewer } from './ImageViewer';
import { openFile, readFileText, saveFileAs, saveText } from './preview-actions';
import { PreviewToolbar } from './PreviewToolbar';
import { failureCode, isProjectFilePath, MAX_QUOTE_SELECTION, previewQuoteText, previousOffset } from './preview-rules';
import { sanitizeWordHtml } from './sanitize-word-html';
import { TablePart } from './TablePart';
import { useDocumentPart } from './use-document-part';
import { useOfficeSearch } from './use-office-search';
import './file-preview.css';

const PdfPageViewer = lazy(() => import('../pdf-page-viewer/PdfPageViewer'));

export interface FilePreviewDialogProps {
  file: { name?: string; [field: string]: unknown };
  path: string;
  source?: string;
  close: () => void;
}

interface Editing {
  draft: string;
  loaded: string;
  revision: string;
}

export function FilePreviewDialog(props: FilePreviewDialogProps) {
  const [file, setFile] = useState(props.file);
  const [path, setPath] = useState(props.path);
  const name = typeof file.name === 'string' ? file.name : '';
  const project = isProjectFilePath(path);
  const documentKind = documentKindOf(name);
  const mediaKind = documentKind ? undefined : mediaKindOf(name);
  const [page, setPage] = useState(1);
  const [sheet, setSheet] = useState(0);
  const [offset, setOffset] = useState(0);
  const [reload, setReload] = useState(0);
  const [maximised, setMaximised] = useState(false);
  const [showSource, setShowSource] = useState(false);
  const [query, setQuery] = useState('');
  const [chosen, setChosen] = useState<ChosenCell | null>(null);
  const [selection, setSelection] = useState('');
  const [editing, setEditing] = useState<Editing | null>(null);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const [notice, setNotice] = useState('');
  const [actionError, setActionError] = useState('');
  const [applications, setApplications] = useState<string[]>([]);
  const contentRef = useRef<HTMLDivElement>(null);

  const clearActionError = useCallback(() => setActionError(''), []);
  const { part, loading, loadError } = useDocumentPart({ path, name, page, sheet, offset, reload, enabled: Boolean(documentKind), clearActionError });
  const unsaved = editing !== null && editing.draft !== editing.loaded;
  const guard = useUnsavedChangesGuard(unsaved, busy);
  const searching = documentKind !== undefined && documentKind !== 'table' && editing === null;
  const matches = useOfficeSearch(contentRef, query, searching);

  useEffect(() => {
    if (!isDesktop) return;
    let current = true;
    fileApplications().then(
      (list) => current && setApplications(Array.isArray(list) ? list : []),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, []);

  // The selection belongs to what is shown; it is cleared when that changes.
  useEffect(() => setSelection(''), [path, page, sheet, offset, editing]);
  useEffect(() => {
    const follow = () => {
      const chosenText = document.getSelection();
      const box = contentRef.current;
      if (!chosenText || chosenText.rangeCount === 0 || !box) return;
      const range = chosenText.getRangeAt(0);
      if (!box.contains(range.commonAncestorContainer)) return;
      setSelection(chosenText.toString().slice(0, MAX_QUOTE_SELECTION));
    };
    document.addEventListener('selectionchange', follow);
    return () => document.removeEventListener('selectionchange', follow);
  }, []);

  useEffect(() => {
    if (!unsaved) return undefined;
    const warn = (event: BeforeUnloadEvent) => event.preventDefault();
    window.addEventListener('beforeunload', warn);
    return () => window.removeEventListener('beforeunload', warn);
  }, [unsaved]);

  const act = useCallback(async (work: () => Promise<void>) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    setActionError('');
    setNotice('');
    try {
      await work();
    } catch (error) {
      setActionError(officeErrorText(failureCode(error)));
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }, []);

  const close = () => {
    if (busyRef.current) return;
    guard.request(props.close);
  };

  const open = (how: string) =>
    act(async () => {
      if ((await openFile(path, how)) === 'copied') setNotice(t('已复制到剪贴板'));
    });
  const saveAs = () =>
    act(async () => {
      if (await saveFileAs(path, name)) setNotice(t('文件已保存'));
    });
  const edit = () =>
    act(async () => {
      const text = await readFileText(path, name);
      setEditing({ draft: text.text, loaded: text.text, revision: text.revision });
    });
  const save = () =>
    act(async () => {
      if (!editing || !unsaved) return;
      const saved = await saveText(path, name, editing.draft, editing.revision);
      if (saved.kind === 'cancelled') return;
      if (saved.kind === 'copy') {
        setFile(saved.copy.file);
        setPath(saved.copy.path);
      }
      setEditing(null);
      setOffset(0);
      setReload((count) => count + 1);
      setNotice(saved.kind === 'project' ? t('文件已保存') : t('已保存为新副本，历史文件保持原样。'));
    });

  const quote = () => {
    const text = selection.trim() ? selection : chosen?.text ? `${chosen.label}: ${chosen.text}` : '';
    if (!text.trim()) return;
    const sheetName = part?.sheets?.[sheet]?.name;
    const place = documentKind === 'pdf' ? `${t('页码')} ${page}` : part?.kind === 'table' && sheetName ? sheetName : null;
    guard.request(() => {
      setEditing(null);
      const detail: FileQuoteDetail = { text: previewQuoteText(name, place, text), accepted: false, onAccepted: props.close };
      window.dispatchEvent(new CustomEvent(FILE_QUOTE_EVENT, { detail }));
      if (detail.accepted) props.close();
    });
  };

  const previewUrl = `/api${path}/preview`;
  const showNavigation =
    editing === null &&
    part !== null &&
    documentKind !== 'pdf' &&
    !(part.kind === 'word' && part.html) &&
    ((part.offset ?? 0) > 0 || part.nextOffset !== undefined);

  const content = () => {
    if (documentKind === 'pdf') {
      if (loadError) {
        return (
          <p className="office-load-error" role="alert">
            {loadError}{' '}
            <button className="button compact" type="button" onClick={() => setReload((count) => count + 1)}>
              {t('重试')}
            </button>
          </p>
        );
      }
      return (
        <Suspense fallback={<p className="office-loading" aria-busy="true">{t('正在读取…')}</p>}>
          <PdfPageViewer
            key={reload}
            url={previewUrl}
            page={page}
            retry={() => setReload((count) => count + 1)}
            changePage={(next) => {
              setPage(next);
              setOffset(0);
            }}
          />
        </Suspense>
      );
    }
    if (mediaKind === 'image') return <ImageViewer url={previewUrl} name={name} />;
    if (mediaKind === 'video' || mediaKind === 'audio') {
      const Player = mediaKind;
      return <Player className="office-media" src={previewUrl} controls preload="metadata" onError={() => setActionError(t('此媒体暂时无法播放，请下载后打开。'))} />;
    }
    if (!documentKind) return <p className="office-empty">{t('此格式暂不支持内置预览，请使用系统应用打开。')}</p>;
    if (!part) return null;
    if (part.kind === 'table') {
      return (
        <TablePart
          part={part}
          sheet={sheet}
          offset={offset}
          chosen={chosen}
          chooseSheet={(next) => {
            setSheet(next);
            setOffset(0);
            setChosen(null);
          }}
          chooseCell={setChosen}
        />
      );
    }
    // The document's HTML is sanitised and its box contains its layout and paint.
    if (part.kind === 'word' && part.html) return <div className="office-word" dangerouslySetInnerHTML={{ __html: sanitizeWordHtml(part.html) }} />;
    if (part.kind === 'markdown' && !showSource) {
      return (
        <div className="office-markdown">
          <MarkdownMessage text={part.text ?? ''} />
        </div>
      );
    }
    if (!part.text) return <p className="office-empty">{t('此文件没有可显示的内容。')}</p>;
    return <pre className={part.kind === 'word' ? 'office-word office-text' : 'office-text'}>{part.text}</pre>;
  };

  return (
    <Modal
      title={<FileName name={name} />}
      subtitle={props.source ?? (project ? t('项目文件') : t('附件与成果预览'))}
      className={`file-preview-modal${maximised ? ' maximised' : ''}`}
      close={close}
    >
      <BlurredSurroundings />
      <PreviewToolbar
        name={name}
        maximised={maximised}
        toggleMaximised={() => setMaximised((value) => !value)}
        busy={busy}
        unsaved={unsaved}
        editing={editing !== null}
        canEdit={Boolean(part?.editable) && editing === null}
        canQuote={!busy && editing === null && Boolean(selection.trim() || chosen)}
        markdown={part?.kind === 'markdown' && editing === null}
        showSource={showSource}
        toggleSource={() => setShowSource((value) => !value)}
        applications={applications}
        searching={searching}
        query={query}
        setQuery={setQuery}
        matches={matches}
        open={(how) => void open(how)}
        saveAs={() => void saveAs()}
        edit={() => void edit()}
        quote={quote}
      />
      {notice ? <p className="office-notice" role="status">{notice}</p> : null}
      {actionError ? <p className="file-error" role="alert">{actionError}</p> : null}
      {loadError && documentKind !== 'pdf' ? (
        <p className="office-load-error" role="alert">
          {loadError}{' '}
          <button className="button compact" type="button" disabled={loading} onClick={() => setReload((count) => count + 1)}>
            {t('重试')}
          </button>
        </p>
      ) : null}
      {(part?.warnings ?? []).map((code) => (
        <p key={code} className="office-warning">
          {officeErrorText(code)}
        </p>
      ))}
      {/* A PDF's viewer says itself when it reads; a line here would shift and resize the page it draws. */}
      {loading && documentKind !== 'pdf' ? <p className="office-loading" aria-busy="true">{t('正在读取…')}</p> : null}
      {editing ? (
        <div className="office-editor">
          <textarea
            aria-label={t('文件内容')}
            spellCheck={false}
            value={editing.draft}
            onChange={(event) => setEditing({ ...editing, draft: event.target.value })}
          />
          <div className="office-editor-actions">
            <span>{unsaved ? t('尚未保存') : t('没有未保存的修改')}</span>
            <button className="button" type="button" disabled={busy} onClick={() => guard.request(() => setEditing(null))}>
              {t('取消')}
            </button>
            <button type="button" className="button primary" disabled={busy || !unsaved} onClick={() => void save()}>
              {project ? t('保存文件') : t('保存为新副本')}
            </button>
          </div>
        </div>
      ) : (
        <div ref={contentRef} className="office-content">
          {content()}
        </div>
      )}
      {showNavigation && part ? (
        <div className="office-part-navigation">
          <button className="button compact" type="button" disabled={offset === 0} onClick={() => setOffset(previousOffset(offset, part.kind === 'table'))}>
            {t('上一部分')}
          </button>
          <span>{part.truncated ? t('当前显示部分内容，可继续查看。') : t('已到末尾')}</span>
          <button className="button compact" type="button" disabled={part.nextOffset === undefined} onClick={() => part.nextOffset !== undefined && setOffset(part.nextOffset)}>
            {t('下一部分')}
          </button>
        </div>
      ) : null}
      {guard.confirmation}
    </Modal>
  );
}

export default FilePreviewDialog;
