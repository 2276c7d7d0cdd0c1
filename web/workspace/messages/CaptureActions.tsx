import { t } from '../../shell/messages';
import type { CaptureKind } from './capture-source';

export function CaptureActions({ capture }: { capture: (kind: CaptureKind) => void }) {
  return (
    <div className="capture-actions" role="group" aria-label={t('沉淀经验')}>
      <button type="button" className="text-button" title={t('存为项目 Wiki')} aria-label={t('存为项目 Wiki')} onClick={() => capture('memory')}>
        {t('存为 Wiki')}
      </button>
      <button type="button" className="text-button" title={t('沉淀为 Skill 模板草稿')} aria-label={t('沉淀为 Skill 模板草稿')} onClick={() => capture('skill')}>
        {t('Skill 草稿')}
      </button>
    </div>
  );
}
