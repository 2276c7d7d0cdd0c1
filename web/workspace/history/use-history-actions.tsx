// The history's requests and the dialogs that lead to them: pin, rename, directory alias, move to
// the recycle bin, restore, delete for ever and empty the bin. Every write goes through the busy
// gate, which refreshes the snapshot afterwards.
import { type ReactNode, useCallback, useMemo, useRef, useState } from 'react';

import type { Bootstrap } from '../../records/bootstrap';
import { apiRequest } from '../../shell/api';
import type { ConversationItem } from '../records/conversation-items';
import { isValidDirectoryAlias } from '../records/conversation-directory';
import { WRITE_TIMEOUT_MS } from '../requests/send-message';
import type { ConfirmAction, Confirmation } from './HistoryDialogs';
import { ownValue } from '../../shell/own-key';
import { lazyView } from '../../shell/lazy-view';
import type { NoticeSetter } from '../requests/use-perform';

// The dialogs load the first time one opens, or by the page's idle prefetch after its first rows.
const ConfirmationDialog = lazyView(() => import('./HistoryDialogs').then((module) => module.ConfirmationDialog), 'none');
const ConversationTitleDialog = lazyView(() => import('./HistoryDialogs').then((module) => module.ConversationTitleDialog), 'none');
const DirectoryAliasDialog = lazyView(() => import('./HistoryDialogs').then((module) => module.DirectoryAliasDialog), 'none');

const write = <T,>(path: string, body: unknown) => apiRequest<T>(path, body, { timeoutMilliseconds: WRITE_TIMEOUT_MS });

export const CLEANUP_PENDING_TEXT = '部分会话暂时无法清理，请稍后重试。';

/** The notice after a confirmed action, by the reply's list of conversations left uncleaned. */
export function confirmationNotice(action: ConfirmAction, reply: unknown): string {
  const failed = (reply as { failed?: unknown } | null)?.failed;
  if (Array.isArray(failed) && failed.length > 0) return CLEANUP_PENDING_TEXT;
  return action === 'trash' ? '会话已移入回收站。' : '会话已永久删除。';
}

export interface HistoryActionsInput {
  data: Pick<Bootstrap, 'directoryAliases'>;
  busy: boolean;
  error: string;
  perform: (action: () => Promise<unknown>) => Promise<boolean>;
  selectConversation: (item: ConversationItem | null) => void;
  currentSelection: () => string | null;
  setError: (text: string) => void;
  setNotice: NoticeSetter;
}

interface AliasTarget {
  key: string;
  label: string;
  name: string;
}

export interface HistoryActions {
  pin: (item: ConversationItem) => void;
  rename: (item: ConversationItem) => void;
  remove: (item: ConversationItem) => void;
  alias: (directory: AliasTarget) => void;
  copied: () => void;
  restore: (key: string) => void;
  purge: (entry: { key: string; title: string }) => void;
  empty: () => void;
  dialogs: ReactNode;
}

export function useHistoryActions(input: HistoryActionsInput): HistoryActions {
  const { busy, error, perform, setError, setNotice } = input;
  const [confirmation, setConfirmation] = useState<Confirmation | null>(null);
  const [renaming, setRenaming] = useState<{ key: string; title: string } | null>(null);
  const [aliasing, setAliasing] = useState<AliasTarget | null>(null);
  const latest = useRef(input);
  latest.current = input;

  const actions = useMemo(
    () => ({
      pin: (item: ConversationItem) => void perform(() => write('/ui/conversation', { key: item.key, pinned: item.pinned !== true })),
      rename: (item: ConversationItem) => {
        setError('');
        setRenaming({ key: item.key, title: item.title });
      },
      remove: (item: ConversationItem) => {
        setError('');
        setConfirmation({ action: 'trash', key: item.key, title: item.title });
      },
      alias: (directory: AliasTarget) => {
        setError('');
        setAliasing(directory);
      },
      copied: () => setNotice('已复制到剪贴板'),
      restore: (key: string) =>
        void perform(async () => {
          await write('/history/restore', { key });
          setNotice('会话已恢复到历史列表。');
        }),
      purge: (entry: { key: string; title: string }) => {
        setError('');
        setConfirmation({ action: 'purge', key: entry.key, title: entry.title });
      },
      empty: () => {
        setError('');
        setConfirmation({ action: 'empty' });
      },
    }),
    [perform, setError, setNotice],
  );

  const confirm = useCallback(() => {
    const current = confirmation;
    if (!current) return;
    void perform(async () => {
      const body = { ...(current.key ? { key: current.key } : {}), ...(current.action === 'trash' ? {} : { confirmed: true }) };
      const reply = await write(`/history/${current.action}`, body);
      const { currentSelection, selectConversation } = latest.current;
      if (current.action === 'trash' && current.key === currentSelection()) selectConversation(null);
      setConfirmation(null);
      setNotice(confirmationNotice(current.action, reply));
    });
  }, [confirmation, perform, setNotice]);

  const aliases = input.data.directoryAliases as Readonly<Record<string, unknown>>;
  const storedAlias = aliasing ? ownValue(aliases, aliasing.key) : undefined;
  const dialogs = (
    <>
      {confirmation ? (
        <ConfirmationDialog confirmation={confirmation} busy={busy} error={error} confirm={confirm} close={() => setConfirmation(null)} />
      ) : null}
      {renaming ? (
        <ConversationTitleDialog
          title={renaming.title}
          busy={busy}
          failureMessage={error}
          save={(title) => perform(() => write('/ui/conversation', { key: renaming.key, title }))}
          close={() => setRenaming(null)}
        />
      ) : null}
      {aliasing ? (
        <DirectoryAliasDialog
          directory={aliasing}
          alias={isValidDirectoryAlias(storedAlias) ? storedAlias : null}
          busy={busy}
          failureMessage={error}
          save={(alias) => perform(() => write('/ui/directory-alias', { key: aliasing.key, alias }))}
          close={() => setAliasing(null)}
        />
      ) : null}
    </>
  );

  return { ...actions, dialogs };
}
