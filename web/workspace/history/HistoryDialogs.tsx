// The history's dialogs: the confirmation of moving to the recycle bin, deleting for ever and
// emptying the bin; renaming a conversation; naming a directory locally.

import { t, translateServiceText } from '../../shell/messages';
import { Button, Field, Modal } from '../../shell/widgets';
import { CONVERSATION_TITLE_LIMIT, isValidConversationTitle } from '../records/conversation-title';
import { isValidDirectoryAlias } from '../records/conversation-directory';
import { FormDialog, useCheckedText } from './FormDialog';

export type ConfirmAction = 'trash' | 'purge' | 'empty';

export interface Confirmation {
  action: ConfirmAction;
  key?: string;
  title?: string;
}

const PURGE_TEXT = '永久删除后无法恢复。会话记录和不再使用的附件副本将被清理，项目文件保持不变。';
const CONFIRMATION_TEXTS: Readonly<Record<ConfirmAction, { title: string; text: string; button: string }>> = {
  trash: { title: '移入回收站', text: '会话会保留 3 个日历月，期间可以从回收站恢复。', button: '移入回收站' },
  purge: { title: '永久删除', text: PURGE_TEXT, button: '永久删除' },
  empty: { title: '清空回收站', text: PURGE_TEXT, button: '清空回收站' },
};

export function ConfirmationDialog({ confirmation, busy, error, confirm, close }: {
  confirmation: Confirmation;
  busy: boolean;
  error: string;
  confirm: () => void;
  close: () => void;
}) {
  const texts = CONFIRMATION_TEXTS[confirmation.action];
  const guardedClose = () => {
    if (!busy) close();
  };
  return (
    <Modal title={t(texts.title)} {...(confirmation.title ? { subtitle: confirmation.title } : {})} close={guardedClose} className="history-confirmation">
      <p>{t(texts.text)}</p>
      {error ? (
        <p className="error" role="alert">
          {translateServiceText(error)}
        </p>
      ) : null}
      <div className="modal-actions">
        <Button onClick={guardedClose} disabled={busy}>
          {t('取消')}
        </Button>
        <Button variant="danger" onClick={confirm} disabled={busy}>
          {busy ? t('正在处理…') : t(texts.button)}
        </Button>
      </div>
    </Modal>
  );
}

export interface ConversationTitleDialogProps {
  title: string;
  busy: boolean;
  failureMessage: string;
  save: (title: string) => Promise<boolean>;
  close: () => void;
}

export function ConversationTitleDialog({ title, busy, failureMessage, save, close }: ConversationTitleDialogProps) {
  const field = useCheckedText(title);
  const submit = async () => {
    const trimmed = field.value.trim();
    if (!isValidConversationTitle(trimmed)) return field.refuse();
    if (await save(trimmed)) close();
  };
  return (
    <FormDialog
      title={t('重命名会话')}
      className="conversation-title-dialog"
      busy={busy}
      close={close}
      submit={() => void submit()}
      submitLabel={busy ? t('正在保存…') : t('保存')}
      alerts={[
        field.refused ? t('请输入 1–160 个字符的会话名称，不含换行或控制字符。') : '',
        failureMessage ? t('会话名称未能保存，请重试。') : '',
      ]}
    >
      <Field label={t('会话名称')} hint={t('仅修改当前用户看到的名称，不改变任务要求。')}>
        <input
          // The dialog opens to type a new name at once.
          // eslint-disable-next-line jsx-a11y/no-autofocus
          autoFocus data-autofocus
          onFocus={(event) => event.currentTarget.select()}
          maxLength={CONVERSATION_TITLE_LIMIT}
          value={field.value}
          onChange={(event) => field.change(event.target.value)}
        />
      </Field>
    </FormDialog>
  );
}

export interface DirectoryAliasDialogProps {
  directory: { key: string; label: string; name: string };
  alias: string | null;
  busy: boolean;
  failureMessage: string;
  save: (alias: string | null) => Promise<boolean>;
  close: () => void;
}

/** The alias to send for what was typed: trimmed, null when nothing is left, undefined when refused. */
export function aliasToSave(value: string): string | null | undefined {
  const trimmed = value.trim();
  if (trimmed === '') return null;
  return isValidDirectoryAlias(value) && isValidDirectoryAlias(trimmed) ? trimmed : undefined;
}

export function DirectoryAliasDialog({ directory, alias, busy, failureMessage, save, close }: DirectoryAliasDialogProps) {
  const field = useCheckedText(alias ?? '');
  const send = async (next: string | null) => {
    if (await save(next)) close();
  };
  const submit = () => {
    const next = aliasToSave(field.value);
    if (next === undefined) field.refuse();
    else void send(next);
  };
  return (
    <FormDialog
      title={t('目录别名')}
      className="directory-alias-dialog"
      formClassName="directory-alias-editor"
      busy={busy}
      close={close}
      submit={submit}
      submitLabel={busy ? t('正在保存…') : t('保存')}
      alerts={[field.refused ? t('别名最多 64 个字符，不能包含换行或控制字符。') : '', failureMessage ? t('目录别名未能保存，请重试。') : '']}
      actions={
        alias ? (
          <Button onClick={() => void send(null)} disabled={busy}>
            {t('恢复目录名称')}
          </Button>
        ) : null
      }
    >
      <p className="directory-alias-location">{directory.label}</p>
      <Field label={t('别名')} hint={t('仅在本机显示，不改变真实目录或其他设备上的名称。清空后恢复目录名称。')}>
        <input
          // eslint-disable-next-line jsx-a11y/no-autofocus
          autoFocus data-autofocus
          maxLength={64}
          placeholder={directory.name}
          value={field.value}
          onChange={(event) => field.change(event.target.value)}
        />
      </Field>
    </FormDialog>
  );
}
