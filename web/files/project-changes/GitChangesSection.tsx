// The inspector's read-only view of the project's Git changes: filter, file list, diff, quoting a
// diff or a part of it, attaching the file as a reference, previewing and revealing it.
import { FolderOpen, Maximize2, RefreshCw } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';

import { isDesktop, revealTaskFile } from '../../shell/bridge';
import { t } from '../../shell/messages';
import type { GitChangesSectionProps } from '../../workspace/mounts/mount-props';
import { FilePreviewDialog } from '../file-preview/lazy-file-preview-dialog';
import {
  changeBadge,
  changeFileActions,
  type ChangeFilter,
  type DiffArea,
  diffAreaFor,
  diffQuoteText,
  groupChanges,
  isStagedChange,
  isWorkingChange,
  splitDiffHunks,
} from './change-rules';
import { DiffAreaTabs, DiffLines } from './DiffLines';
import { locateProjectFile, type ProjectFile, projectFilePath, readProjectFile } from './project-requests';
import { useProjectChanges, useProjectDiff } from './use-project-changes';
import './project-changes.css';
import { FileName, visibleName } from '../../shell/file-name';

const LIMIT_MILLISECONDS = 30_000;
const MAX_SELECTION = 3600;

// Everything the section holds (the list, the selected file, its diff, a selection, an error)
// belongs to one project: another project starts afresh, so no action can name a file of the
// previous one.
export function GitChangesSection(props: GitChangesSectionProps) {
  return <ProjectChangesSection key={String(props.project.id)} {...props} />;
}

function ProjectChangesSection({ project, canWrite, disabled, onOpenFullChanges, onQuoteDiff, onAttachFileReference }: GitChangesSectionProps) {
  const projectID = String(project.id);
  const projectName = String(project.name ?? '');
  const [reload, setReload] = useState(0);
  const { changes, loading, error } = useProjectChanges(projectID, reload, LIMIT_MILLISECONDS);
  const [filter, setFilter] = useState<ChangeFilter>('all');
  const [chosenArea, setChosenArea] = useState<DiffArea>('working');
  const [selectedPath, setSelectedPath] = useState<string | null>(null);
  const [selection, setSelection] = useState('');
  const [actionError, setActionError] = useState('');
  const [acting, setActing] = useState(false);
  const [preview, setPreview] = useState<{ file: ProjectFile; path: string } | null>(null);
  const bodyRef = useRef<HTMLDivElement>(null);

  const ready = changes?.state === 'ready';
  const groups = useMemo(() => groupChanges(changes?.files ?? []), [changes]);
  const filtered = filter === 'all' ? groups.all : groups[filter];
  const selected = filtered.find((file) => file.path === selectedPath) ?? filtered[0] ?? null;
  useEffect(() => {
    if (selected?.path !== selectedPath) setSelectedPath(selected?.path ?? null);
  }, [selected, selectedPath]);
  const area = diffAreaFor(selected, chosenArea, filter);
  const { diff, loading: diffLoading, error: diffError } = useProjectDiff(projectID, selected?.path ?? null, area, ready, reload, LIMIT_MILLISECONDS);
  useEffect(() => {
    setSelection('');
    setActionError('');
  }, [selected?.path, area, reload]);

  useEffect(() => {
    const follow = () => {
      const chosen = document.getSelection();
      const body = bodyRef.current;
      if (!chosen || chosen.rangeCount === 0 || !body || !body.contains(chosen.getRangeAt(0).commonAncestorContainer)) {
        setSelection('');
        return;
      }
      setSelection(chosen.toString().slice(0, MAX_SELECTION));
    };
    document.addEventListener('selectionchange', follow);
    return () => document.removeEventListener('selectionchange', follow);
  }, []);

  const allowed = changeFileActions(selected, diff);
  const diffText = diff?.state === 'ready' ? (diff.text ?? '') : '';
  const canQuote = canWrite && !disabled && diffText !== '';
  const act = async (work: () => Promise<void>, failure: string) => {
    if (acting) return;
    setActing(true);
    setActionError('');
    try {
      await work();
    } catch {
      setActionError(t(failure));
    } finally {
      setActing(false);
    }
  };

  const pills: [ChangeFilter, string, number][] = [
    ['all', t('全部'), groups.counts.all],
    ['working', t('未暂存'), groups.counts.working],
    ['staged', t('已暂存'), groups.counts.staged],
  ];

  const diffBody = () => {
    if (diffLoading) return <p className="changes-note" aria-busy="true">{t('正在读取差异…')}</p>;
    if (diffError) return <p className="file-error">{diffError}</p>;
    if (!diff) return null;
    if (diff.state !== 'ready' || !diffText) {
      return (
        <p className="changes-note">
          {diff.state === 'sensitive'
            ? t('此文件可能包含凭据，内容不在这里展示。')
            : diff.state === 'binary'
              ? t('二进制或非 UTF-8 文件，请使用本机工具查看。')
              : t('此范围没有文本差异，可能只有文件属性发生变化。')}
        </p>
      );
    }
    const hunks = diff.kind === 'patch' ? splitDiffHunks(diffText) : [];
    if (hunks.length === 0) return <DiffLines lines={diffText.replace(/\r\n?/g, '\n').split('\n').slice(0, 140)} />;
    return hunks.slice(0, 16).map((hunk) => (
      <div key={hunk.id} className="diff-hunk">
        <div className="diff-hunk-head">
          <code>{hunk.header}</code>
          <span className="diff-added">+{hunk.additions}</span>
          <span className="diff-removed">−{hunk.deletions}</span>
          <button className="button compact"
            type="button"
            title={t('引用此差异片段到输入框')}
            disabled={!canWrite || disabled}
            onClick={() => selected && onQuoteDiff(diffQuoteText({ path: selected.path, area, header: hunk.header, snippet: hunk.raw }))}
          >
            {t('引用片段')}
          </button>
        </div>
        <DiffLines lines={hunk.lines.slice(0, 60)} />
      </div>
    ));
  };

  return (
    <section className="inspector-section git-changes-section" aria-label={t('项目改动')}>
      {preview ? (
        <FilePreviewDialog
          file={preview.file}
          path={preview.path}
          source={projectName}
          close={() => {
            setPreview(null);
            setReload((count) => count + 1);
          }}
        />
      ) : null}
      <div className="git-changes-head">
        <strong>{changes?.branch || projectName}</strong>
        {ready ? <small>{groups.counts.all}</small> : null}
        <button type="button" className="icon-button" aria-label={t('刷新')} disabled={loading} onClick={() => setReload((count) => count + 1)}>
          <RefreshCw size={13} className={loading ? 'spin' : undefined} aria-hidden />
        </button>
        <button type="button" className="icon-button" aria-label={t('展开全屏查看')} onClick={() => onOpenFullChanges(project)}>
          <Maximize2 size={13} aria-hidden />
        </button>
      </div>
      {loading && !changes ? <p className="changes-note" aria-busy="true">{t('正在读取项目改动…')}</p> : null}
      {error ? <p className="file-error">{error}</p> : null}
      {changes && (!ready || groups.all.length === 0) ? (
        <p className="changes-note">{changes.state === 'not-repository' ? t('此目录没有 Git 仓库。') : t('工作区没有待查看的改动。')}</p>
      ) : null}
      {ready && groups.all.length > 0 ? (
        <>
          <div className="changes-pills" role="group" aria-label={t('按暂存状态筛选改动')}>
            {pills.map(([value, label, count]) => (
              <button
                key={value}
                type="button"
                aria-pressed={filter === value}
                disabled={value !== 'all' && count === 0}
                onClick={() => {
                  setFilter(value);
                  if (value !== 'all') setChosenArea(value);
                }}
              >
                {label} {count}
              </button>
            ))}
          </div>
          <ul className="changes-list" aria-label={t('改动文件')}>
            {filtered.slice(0, 30).map((file) => {
              const badge = changeBadge(file);
              return (
                <li key={file.path}>
                  <button type="button" aria-pressed={file.path === selected?.path} title={`${visibleName(file.path)} · ${badge.label}`} onClick={() => setSelectedPath(file.path)}>
                    <FileName name={file.path} className="changes-path" />
                    <span className={`change-badge tone-${badge.tone}`}>{badge.label}</span>
                  </button>
                </li>
              );
            })}
          </ul>
          {selected ? (
            <div className="diff-viewer" aria-label={t('文件差异')}>
              <div className="diff-viewer-head">
                <strong title={visibleName(selected.path)}><FileName name={selected.path.slice(selected.path.lastIndexOf('/') + 1)} /></strong>
                {isStagedChange(selected) || isWorkingChange(selected) ? <DiffAreaTabs file={selected} area={area} choose={setChosenArea} /> : null}
              </div>
              <div className="diff-toolbar" role="toolbar" aria-label={t('差异审核操作')}>
                <button className="button compact" type="button" title={t('作为工作区文件引用附入输入框')} disabled={!canWrite || disabled} onClick={() => onAttachFileReference(project, selected.path)}>
                  {t('引用文件')}
                </button>
                <button className="button compact"
                  type="button"
                  title={selection.trim() ? t('将当前划选的差异片段引用到输入框') : t('将此文件差异引用到输入框以便追问')}
                  disabled={!canQuote}
                  onMouseDown={(event) => event.preventDefault()}
                  onClick={() => onQuoteDiff(diffQuoteText({ path: selected.path, area, snippet: selection.trim() || diffText }))}
                >
                  {selection.trim() ? t('引用选区') : t('引用到输入框')}
                </button>
                <button className="button compact"
                  type="button"
                  disabled={acting || !allowed.canPreview}
                  onClick={() =>
                    void act(async () => {
                      const file = await readProjectFile(projectID, selected.path);
                      setPreview({ file, path: projectFilePath(projectID, selected.path) });
                    }, '当前无法预览此文件。')
                  }
                >
                  {t('快速预览')}
                </button>
                <button className="button compact"
                  type="button"
                  title={isDesktop ? undefined : t('请在桌面端操作本机文件。')}
                  disabled={acting || !allowed.canReveal || !isDesktop}
                  onClick={() => void act(async () => void (await revealTaskFile((await locateProjectFile(projectID, selected.path)).path)), '无法在文件夹中定位此文件。')}
                >
                  <FolderOpen size={13} aria-hidden /> {t('在文件夹中定位')}
                </button>
              </div>
              {actionError ? <p className="file-error">{actionError}</p> : null}
              <div ref={bodyRef} className="diff-body">
                {diffBody()}
              </div>
            </div>
          ) : null}
        </>
      ) : null}
    </section>
  );
}
