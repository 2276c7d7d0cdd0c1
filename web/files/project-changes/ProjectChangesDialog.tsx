// The full-size, read-only view of a project's Git changes.
import { RefreshCw } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';

import { currentLanguage, t } from '../../shell/messages';
import { Modal } from '../../shell/widgets';
import type { ProjectChangesDialogProps } from '../../workspace/mounts/mount-props';
import { changesStateText, type DiffArea, diffStateText, isStagedChange, isWorkingChange } from './change-rules';
import { DiffAreaTabs, DiffLines } from './DiffLines';
import { useProjectChanges, useProjectDiff } from './use-project-changes';
import './project-changes.css';
import { FileName } from '../../shell/file-name';

const LIMIT_MILLISECONDS = 40_000;

function statusTitle(file: { conflict?: boolean; untracked?: boolean }): string {
  if (file.conflict) return t('存在合并冲突');
  if (file.untracked) return t('未跟踪');
  return t('暂存区 / 工作区状态');
}

export function ProjectChangesDialog({ project, close }: ProjectChangesDialogProps) {
  const projectID = String(project.id);
  const [reload, setReload] = useState(0);
  const { changes, loading, error } = useProjectChanges(projectID, reload, LIMIT_MILLISECONDS);
  const [query, setQuery] = useState('');
  const [selectedPath, setSelectedPath] = useState<string | null>(null);
  const [chosenArea, setChosenArea] = useState<DiffArea>('working');
  const ready = changes?.state === 'ready';
  const files = useMemo(() => changes?.files ?? [], [changes]);
  const matching = useMemo(() => {
    const needle = query.trim().toLocaleLowerCase(currentLanguage());
    return needle ? files.filter((file) => file.path.toLocaleLowerCase(currentLanguage()).includes(needle)) : files;
  }, [files, query]);
  const selected = files.find((file) => file.path === selectedPath) ?? files[0] ?? null;
  useEffect(() => {
    if (selected?.path !== selectedPath) setSelectedPath(selected?.path ?? null);
  }, [selected, selectedPath]);
  const area: DiffArea = selected && chosenArea === 'staged' && isStagedChange(selected) ? 'staged' : selected && isWorkingChange(selected) ? 'working' : 'staged';
  const { diff, loading: diffLoading, error: diffError } = useProjectDiff(projectID, selected?.path ?? null, area, ready, reload, LIMIT_MILLISECONDS);

  const diffView = () => {
    if (!selected) return null;
    if (selected.conflict) return <p className="changes-note">{t('此文件存在合并冲突，请在编辑器中处理。')}</p>;
    if (diffLoading) return <p className="changes-note" aria-busy="true">{t('正在读取差异…')}</p>;
    if (diffError) return <p className="file-error">{diffError}</p>;
    if (!diff) return null;
    if (diff.state !== 'ready') return <p className="changes-note">{diffStateText(diff.state)}</p>;
    if (!diff.text) return <p className="changes-note">{t('此范围没有文本差异，可能只有文件属性发生变化。')}</p>;
    return (
      <>
        {diff.kind === 'file' ? <p className="changes-note">{t('未跟踪文件：以下是当前文件内容。')}</p> : null}
        <DiffLines lines={diff.text.replace(/\r\n?/g, '\n').split('\n')} />
      </>
    );
  };

  return (
    <Modal title={t('项目改动')} subtitle={String(project.name ?? '')} className="project-changes-modal" close={close}>
      <div className="project-changes-toolbar">
        <strong>{changes?.branch || t('本机项目')}</strong>
        <button className="button compact" type="button" aria-label={t('刷新项目改动')} disabled={loading} onClick={() => setReload((count) => count + 1)}>
          <RefreshCw size={13} className={loading ? 'spin' : undefined} aria-hidden /> {t('刷新')}
        </button>
      </div>
      <p className="changes-note">{t('这里显示本机项目的当前 Git 改动，可能包含你和其他工具的修改。仅供查看，不会暂存、提交或恢复文件。')}</p>
      {loading && !changes ? <p className="changes-note" aria-busy="true">{t('正在读取项目改动…')}</p> : null}
      {error ? <p className="file-error">{error}</p> : null}
      {changes?.truncated ? <p className="changes-note">{t('仅显示前 500 个改动文件，请用本机 Git 工具查看其余文件。')}</p> : null}
      {changes && !ready ? <p className="changes-note">{changesStateText(changes.state)}</p> : null}
      {ready && files.length === 0 ? <p className="changes-note">{t('工作区没有待查看的改动。')}</p> : null}
      {ready && files.length > 0 ? (
        <div className="project-changes-body">
          <div className="project-changes-list">
            <input type="search" aria-label={t('筛选文件路径')} placeholder={t('筛选文件路径')} value={query} onChange={(event) => setQuery(event.target.value)} />
            {matching.length === 0 ? <p className="changes-note">{t('没有匹配的文件。')}</p> : null}
            <ul>
              {matching.map((file) => (
                <li key={file.path}>
                  <button type="button" aria-pressed={file.path === selected?.path} onClick={() => setSelectedPath(file.path)}>
                    <FileName name={file.path} className="changes-path" />
                    <code title={statusTitle(file)}>{`${file.index}${file.worktree}`}</code>
                  </button>
                </li>
              ))}
            </ul>
          </div>
          <div className="project-changes-diff" aria-label={t('文件差异')}>
            {selected ? (
              <div className="diff-viewer-head">
                <strong><FileName name={selected.path} /></strong>
                <DiffAreaTabs file={selected} area={area} choose={setChosenArea} />
              </div>
            ) : null}
            {diffView()}
          </div>
        </div>
      ) : null}
    </Modal>
  );
}
