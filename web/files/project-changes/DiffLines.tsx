// Diff text lines, added and removed lines and hunk headers marked; and the tabs between a file's
// unstaged and staged changes.
import { t } from '../../shell/messages';
import { type DiffArea, isStagedChange, isWorkingChange, type ProjectChangeFile } from './change-rules';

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

export function DiffLines({ lines }: { lines: readonly string[] }) {
  return (
    <pre className="diff-lines">
      {lines.map((line, index) => {
        const tone = line.startsWith('@@') ? 'hunk' : line.startsWith('+') && !line.startsWith('+++') ? 'added' : line.startsWith('-') && !line.startsWith('---') ? 'removed' : '';
        return (
          <span key={index} className={`diff-line${tone ? ` is-${tone}` : ''}`}>
            {line}
            {'\n'}
          </span>
        );
      })}
    </pre>
  );
}
