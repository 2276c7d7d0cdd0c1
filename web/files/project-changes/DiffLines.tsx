// The tabs between a file's unstaged and staged changes; the diff's lines are the shared widget's.
import { t } from '../../shell/messages';
import { type DiffArea, isStagedChange, isWorkingChange, type ProjectChangeFile } from './change-rules';

export { DiffLines } from '../../shell/widgets';

export function DiffAreaTabs({ file, area, choose }: { file: ProjectChangeFile; area: DiffArea; choose: (area: DiffArea) => void }) {
  return (
    <div className="diff-area-tabs" role="group" aria-label={t('差异范围')}>
      <button type="button" aria-pressed={area === 'working'} disabled={!isWorkingChange(file)} onClick={() => choose('working')}>
        {t('未暂存')}
      </button>
      <button type="button" aria-pressed={area === 'staged'} disabled={!isStagedChange(file)} onClick={() => choose('staged')}>
        {t('已暂存')}
      </button>
    </div>
  );
}
