import { LoaderCircle, RotateCw } from 'lucide-react';
import type { ReactNode } from 'react';

import { semverOrNull } from '../bridge';
import { t } from '../messages';
import { CopyButton, Modal } from '../widgets';
import { desktopVersionText } from './desktop-version';
import type { DesktopVersion } from './useDesktopVersion';

export interface AboutDialogProps {
  version: DesktopVersion;
  engineVersion: string | null | undefined;
  close: () => void;
  /** The update card, which the update subsystem draws (nothing outside the desktop). */
  updateSettings?: ReactNode;
}

export function engineVersionText(engineVersion: unknown): string {
  return semverOrNull(engineVersion) ?? t('暂不可用');
}

/** What "copy version information" copies; nothing while the desktop version is still being read. */
export function versionReport(version: DesktopVersion, engineVersion: unknown): string {
  if (version.state.kind === 'loading') return '';
  return `Tarnwey: ${desktopVersionText(version.state)}\nOpenCode: ${engineVersionText(engineVersion)}`;
}

export function AboutDialog({ version, engineVersion, close, updateSettings }: AboutDialogProps) {
  const { state, retry } = version;
  return (
    <Modal title={t('关于 Tarnwey')} close={close}>
      <div className="about-tarnwey">
        <dl className="about-tarnwey-versions">
          <div>
            <dt>Tarnwey</dt>
            <dd>
              {state.kind === 'loading' && <LoaderCircle size={15} className="spin" aria-hidden="true" />}
              <span aria-live="polite">{desktopVersionText(state)}</span>
            </dd>
          </div>
          <div>
            <dt>OpenCode</dt>
            <dd>{engineVersionText(engineVersion)}</dd>
          </div>
        </dl>
        {state.kind === 'preview' && (
          <p className="about-tarnwey-note">{t('当前是浏览器预览，无法读取已安装的桌面版本。')}</p>
        )}
        {state.kind === 'unavailable' && (
          <div className="about-tarnwey-unavailable" role="status">
            <p>{t('暂时无法读取桌面版本，请重试。')}</p>
            <button type="button" className="text-button" onClick={retry}>
              <RotateCw size={14} aria-hidden="true" />
              {t('重新读取')}
            </button>
          </div>
        )}
        {updateSettings}
        <div className="modal-actions about-tarnwey-actions">
          <CopyButton
            text={versionReport(version, engineVersion)}
            label={t('复制版本信息')}
            className="about-tarnwey-copy"
          />
        </div>
      </div>
    </Modal>
  );
}
