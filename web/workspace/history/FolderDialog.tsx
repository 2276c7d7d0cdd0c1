// Registering a work folder: its path (typed, or chosen with the desktop's folder picker), an
// optional display name and the trust confirmation. The new folder becomes the composer's project.
import { FolderOpen } from 'lucide-react';
import { useState } from 'react';

import { chooseProjectDirectory, isDesktop } from '../../shell/bridge';
import { t, translateServiceText } from '../../shell/messages';
import { Button, Field } from '../../shell/widgets';
import { FormDialog } from './FormDialog';

export const PICKER_FAILED_TEXT = '无法打开目录选择器，请手动填写路径。';

/** The name a folder is registered under: the display name, else the path's last segment. */
export function folderName(displayName: string, path: string): string {
  const name = displayName.trim();
  if (name !== '') return name;
  return path.split(/[/\\]/).filter((segment) => segment !== '').at(-1) ?? t('工作文件夹');
}

export interface FolderDialogProps {
  busy: boolean;
  owner: boolean;
  error: string;
  setError: (text: string) => void;
  /** Registers the folder; answers the new project's id, or null when the request failed. */
  register: (name: string, directory: string) => Promise<string | null>;
  chosen: (projectID: string) => void;
  close: () => void;
  /** The desktop's folder picker; the bridge's own in the page. */
  pick?: () => Promise<string | null>;
  desktop?: boolean;
}

export function FolderDialog({ busy, owner, error, setError, register, chosen, close, pick = chooseProjectDirectory, desktop = isDesktop }: FolderDialogProps) {
  const [path, setPath] = useState('');
  const [name, setName] = useState('');
  const [trusted, setTrusted] = useState(false);
  const browse = async () => {
    try {
      const picked = await pick();
      if (picked !== null) setPath(picked);
    } catch {
      setError(t(PICKER_FAILED_TEXT));
    }
  };
  const submit = async () => {
    const id = await register(folderName(name, path), path);
    if (id === null) return;
    setPath('');
    setName('');
    chosen(id);
    close();
  };
  return (
    <FormDialog
      title={t('选择工作文件夹')}
      subtitle={t('会话将在这个文件夹中执行。')}
      className="folder-dialog"
      busy={busy}
      close={close}
      submit={() => void submit()}
      submitLabel={t('使用此文件夹')}
      submitDisabled={!owner}
      alerts={[error ? translateServiceText(error) : '']}
    >
      <div className="folder-path-row">
        <Field label={t('文件夹路径')}>
          <input required value={path} placeholder="C:\projects\my-project" onChange={(event) => setPath(event.target.value)} />
        </Field>
        {desktop ? (
          <Button onClick={() => void browse()} disabled={busy}>
            <FolderOpen size={14} aria-hidden /> {t('浏览本机文件夹')}
          </Button>
        ) : null}
      </div>
      <Field label={t('显示名称（可选）')}>
        <input maxLength={60} value={name} placeholder={t('默认使用文件夹名称')} onChange={(event) => setName(event.target.value)} />
      </Field>
      <label className="folder-trust">
        <input type="checkbox" required checked={trusted} onChange={(event) => setTrusted(event.target.checked)} />
        <span>{t('我信任此文件夹及其配置，允许 AI 按审批设置读取和修改文件。')}</span>
      </label>
    </FormDialog>
  );
}
