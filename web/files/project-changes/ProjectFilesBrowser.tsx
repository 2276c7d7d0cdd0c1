// The registered projects' folders on this computer: walk, search by name, and open a file in the
// preview, where small text files can be edited in place. Every read shows in the file activity.
import { ArrowUp, File, Folder, FolderOpen, LoaderCircle, RefreshCw, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

import { formatFileSize } from '../../records/file-size';
import { officeErrorText } from '../../shell/api';
import { t } from '../../shell/messages';
import { Modal } from '../../shell/widgets';
import type { ProjectFilesBrowserProps } from '../../workspace/mounts/mount-props';
import { FilePreviewDialog } from '../file-preview/lazy-file-preview-dialog';
import { failureCode } from '../file-preview/preview-rules';
import { localFileActivity } from '../local-file-activity';
import { listProjectFiles, type ProjectFile, type ProjectFileEntry, type ProjectFileList, projectFilePath, readProjectFile } from './project-requests';
import './project-changes.css';
import { FileName } from '../../shell/file-name';

interface Shown {
  key: string;
  list: ProjectFileList;
}

export function ProjectFilesBrowser({ projects, initialProjectID, close }: ProjectFilesBrowserProps) {
  const [projectID, setProjectID] = useState<string | null>(() => {
    const initial = projects.find((project) => String(project.id) === initialProjectID);
    return initial ? String(initial.id) : projects[0] ? String(projects[0].id) : null;
  });
  const project = projects.find((entry) => String(entry.id) === projectID);
  const [folder, setFolder] = useState('');
  const [field, setField] = useState('');
  const [search, setSearch] = useState('');
  const [reload, setReload] = useState(0);
  const [shown, setShown] = useState<Shown | null>(null);
  const [error, setError] = useState('');
  const [loading, setLoading] = useState(false);
  const [opening, setOpening] = useState<string | null>(null);
  const [preview, setPreview] = useState<{ file: ProjectFile; path: string } | null>(null);
  const openingRun = useRef(0);

  const listKey = `${projectID}\n${folder}\n${search}`;
  useEffect(() => {
    if (!projectID) return undefined;
    const controller = new AbortController();
    let current = true;
    setLoading(true);
    setError('');
    setShown((before) => (before?.key === listKey ? before : null));
    openingRun.current += 1;
    setOpening(null);
    localFileActivity
      .run('file-read', folder || t('项目根目录'), () => listProjectFiles(projectID, folder, search, controller.signal))
      .then(
        (list) => current && setShown({ key: listKey, list }),
        (failure: unknown) => current && setError(officeErrorText(failureCode(failure))),
      )
      .finally(() => current && setLoading(false));
    return () => {
      current = false;
      controller.abort();
    };
  }, [folder, listKey, projectID, reload, search]);

  const goTo = (path: string) => {
    setFolder(path);
    setField('');
    setSearch('');
  };

  const open = async (entry: ProjectFileEntry) => {
    if (!projectID) return;
    const mine = ++openingRun.current;
    setOpening(entry.path);
    setError('');
    try {
      const file = await localFileActivity.run('file-read', entry.name, () => readProjectFile(projectID, entry.path));
      if (openingRun.current !== mine) return;
      setPreview({ file, path: projectFilePath(projectID, entry.path) });
    } catch (failure) {
      if (openingRun.current === mine) setError(officeErrorText(failureCode(failure)));
    } finally {
      if (openingRun.current === mine) setOpening(null);
    }
  };

  const list = shown?.list;
  return (
    <Modal title={t('项目文件')} subtitle={project ? String(project.directory ?? '') : undefined} className="project-files-modal" close={close}>
      {preview ? (
        <FilePreviewDialog
          file={preview.file}
          path={preview.path}
          source={String(project?.name ?? '')}
          close={() => {
            setPreview(null);
            setReload((count) => count + 1);
          }}
        />
      ) : null}
      <div className="project-files-controls">
        <label>
          <span>{t('项目')}</span>
          <select
            value={projectID ?? ''}
            disabled={projects.length === 0}
            onChange={(event) => {
              setProjectID(event.target.value);
              goTo('');
            }}
          >
            {projects.map((entry) => (
              <option key={String(entry.id)} value={String(entry.id)}>
                {String(entry.name ?? entry.id)}
              </option>
            ))}
          </select>
        </label>
        <button className="icon-button" type="button" aria-label={t('返回上一级')} disabled={folder === ''} onClick={() => goTo(folder.includes('/') ? folder.slice(0, folder.lastIndexOf('/')) : '')}>
          <ArrowUp size={14} aria-hidden />
        </button>
        <button className="icon-button" type="button" aria-label={t('刷新文件列表')} disabled={loading || !projectID} onClick={() => setReload((count) => count + 1)}>
          <RefreshCw size={14} className={loading ? 'spin' : undefined} aria-hidden />
        </button>
        <form
          className="project-files-search"
          onSubmit={(event) => {
            event.preventDefault();
            setSearch(field.trim());
          }}
        >
          <input type="search" aria-label={t('搜索文件名')} placeholder={t('搜索文件名')} value={field} onChange={(event) => setField(event.target.value)} />
          {field || search ? (
            <button className="icon-button" type="button" aria-label={t('清空搜索')} disabled={!projectID} onClick={() => goTo(folder)}>
              <X size={13} aria-hidden />
            </button>
          ) : null}
          <button className="button compact" type="submit" disabled={!projectID}>
            {t('搜索')}
          </button>
        </form>
      </div>
      <p className="project-files-where">
        <FolderOpen size={13} aria-hidden /> {folder || t('项目根目录')}
        {search ? ` · ${search}` : ''}
      </p>
      {projects.length === 0 ? <p className="changes-note">{t('请先在执行与文件夹中添加工作文件夹。')}</p> : null}
      {loading && !list ? (
        <p className="changes-note">
          <LoaderCircle className="spin" size={13} aria-hidden /> {t('正在读取…')}
        </p>
      ) : null}
      {error ? (
        <div className="file-error" role="alert">
          {error}{' '}
          <button className="button compact" type="button" disabled={loading} onClick={() => setReload((count) => count + 1)}>
            {t('重试')}
          </button>
        </div>
      ) : null}
      {list && list.entries.length === 0 ? (
        search ? (
          <p className="changes-note">
            {t('没有匹配的文件。')}{' '}
            <button className="button compact" type="button" onClick={() => goTo(folder)}>
              {t('清空搜索')}
            </button>
          </p>
        ) : (
          <p className="changes-note">{t('没有可显示的文件。')}</p>
        )
      ) : null}
      {list && list.entries.length > 0 ? (
        <ul className="project-files-list">
          {list.entries.map((entry) => (
            <li key={entry.path}>
              <button type="button" disabled={loading || opening !== null} onClick={() => (entry.directory ? goTo(entry.path) : void open(entry))}>
                {entry.directory ? (
                  <Folder className="folder-tile" size={15} aria-hidden />
                ) : opening === entry.path ? (
                  <LoaderCircle className="spin" size={15} aria-hidden />
                ) : (
                  <File size={15} aria-hidden />
                )}
                <FileName name={entry.name} />
                {search ? <small><FileName name={entry.path} /></small> : null}
                <span className="entry-size">{entry.directory ? t('文件夹') : formatFileSize(entry.bytes)}</span>
              </button>
            </li>
          ))}
        </ul>
      ) : null}
      {list?.truncated ? <p className="changes-note">{t('列表已限制显示数量，请进入具体文件夹或缩小搜索范围。')}</p> : null}
    </Modal>
  );
}
