// The recycle bin: conversations moved out of the history, with their dates, the state of their
// cleanup, and restore, delete for ever and empty.
import { ArchiveRestore, MessageSquare, Trash2 } from 'lucide-react';

import { currentLanguage, t } from '../../shell/messages';
import { Button } from '../../shell/widgets';
import { ownValue } from '../../shell/own-key';

export interface TrashEntry {
  key: string;
  title: string;
  directory: string;
  deletedAt: string;
  expiresAt: string;
  purging: boolean;
  cleanup?: { state: string; error?: string };
}

export interface RecycleBinViewProps {
  entries: readonly TrashEntry[];
  busy: boolean;
  restore: (key: string) => void;
  purge: (entry: TrashEntry) => void;
  empty: () => void;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** The snapshot's bin entries, read defensively: a malformed one is left out. */
export function trashEntries(values: readonly Record<string, unknown>[] | undefined): TrashEntry[] {
  return (values ?? []).flatMap((value) => {
    const key = text(value.key);
    if (key === '') return [];
    const cleanup = value.cleanup as { state?: unknown; error?: unknown } | undefined;
    return [
      {
        key,
        title: text(value.title),
        directory: text(value.directory),
        deletedAt: text(value.deletedAt),
        expiresAt: text(value.expiresAt),
        purging: value.purging === true,
        ...(cleanup && typeof cleanup.state === 'string'
          ? { cleanup: { state: cleanup.state, ...(typeof cleanup.error === 'string' ? { error: cleanup.error } : {}) } }
          : {}),
      },
    ];
  });
}

const cleanupReasons: Readonly<Record<string, string>> = {
  runtime_busy: '引擎会话仍在执行。',
  runtime_shared: '另一个保留的会话仍在使用此记录。',
};

export function cleanupText(error: string | undefined): string {
  const reason = (error !== undefined ? ownValue(cleanupReasons, error) : undefined) ?? '请确认本机引擎可用后重试。';
  return `${t('引擎历史清理尚未完成，记录保留等待重试。')} ${t(reason)}`;
}

function formatDate(value: string): string {
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return value;
  return new Intl.DateTimeFormat(currentLanguage(), { year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' }).format(date);
}

export function RecycleBinView({ entries, busy, restore, purge, empty }: RecycleBinViewProps) {
  return (
    <section className="conversation-trash" aria-label={t('回收站')}>
      <div className="trash-heading">
        <Trash2 size={20} aria-hidden />
        <div>
          <h2>{t('回收站')}</h2>
          <p>{t('移入后保留 3 个日历月，到期会在应用运行时自动永久删除。')}</p>
          <p>{t('清理会话记录和应用中的附件副本，项目文件保持不变。')}</p>
        </div>
        <Button variant="danger" onClick={empty} disabled={busy || entries.length === 0}>
          {t('清空回收站')}
        </Button>
      </div>
      {entries.length === 0 ? (
        <div className="trash-empty">
          <Trash2 size={28} aria-hidden />
          <h3>{t('回收站为空')}</h3>
          <p>{t('删除的会话会先移到这里，你可以在保留期内恢复。')}</p>
        </div>
      ) : (
        <ul className="trash-list">
          {entries.map((entry) => {
            const failed = entry.cleanup?.state === 'failed';
            return (
              <li key={entry.key}>
                <MessageSquare size={18} aria-hidden />
                <div className="trash-summary">
                  <strong>{entry.title}</strong>
                  <span title={entry.directory}>{entry.directory}</span>
                  <span className="trash-dates">
                    <span>{t('移入时间：{{date}}', { date: formatDate(entry.deletedAt) })}</span>
                    <span>{entry.purging ? t('正在永久删除，未完成的清理会自动重试。') : t('自动删除：{{date}}', { date: formatDate(entry.expiresAt) })}</span>
                  </span>
                  {failed ? (
                    <span className="trash-cleanup" role="status">
                      {cleanupText(entry.cleanup?.error)}
                    </span>
                  ) : null}
                </div>
                <div className="trash-actions">
                  <Button onClick={() => restore(entry.key)} disabled={busy || entry.purging}>
                    <ArchiveRestore size={14} aria-hidden /> {t('恢复会话')}
                  </Button>
                  <Button variant="danger" onClick={() => purge(entry)} disabled={busy}>
                    {failed ? t('重试清理') : t('永久删除')}
                  </Button>
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
