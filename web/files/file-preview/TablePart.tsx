// One part of a workbook or table file: the sheet chooser, a filter of the part's rows, and cells
// that can be chosen for quoting.
import { useMemo, useState } from 'react';

import { visibleName } from '../../shell/file-name';
import { currentLanguage, t } from '../../shell/messages';
import type { ChosenCell, DocumentPage } from './document-page';
import { columnName } from './preview-rules';

interface TablePartProps {
  part: DocumentPage;
  sheet: number;
  offset: number;
  chosen: ChosenCell | null;
  chooseSheet: (sheet: number) => void;
  chooseCell: (cell: ChosenCell) => void;
}

export function TablePart({ part, sheet, offset, chosen, chooseSheet, chooseCell }: TablePartProps) {
  const [filter, setFilter] = useState('');
  const rows = part.rows ?? [];
  const columns = Array.from({ length: part.columns ?? 0 }, (_, index) => columnName(index));
  const shown = useMemo(() => {
    const query = filter.trim().toLocaleLowerCase(currentLanguage());
    const numbered = rows.map((cells, index) => ({ cells, number: offset + index + 1 }));
    if (!query) return numbered;
    return numbered.filter(({ cells }) => cells.some((cell) => cell.toLocaleLowerCase(currentLanguage()).includes(query)));
  }, [filter, offset, rows]);

  return (
    <div className="office-table-part">
      <div className="office-table-tools">
        {part.sheets && part.sheets.length > 0 ? (
          <label>
            <span>{t('工作表')}</span>
            <select value={sheet} onChange={(event) => chooseSheet(Number(event.target.value))}>
              {part.sheets.map((entry, index) => (
                <option key={`${index}-${entry.name}`} value={index}>
                  {visibleName(entry.name)}
                </option>
              ))}
            </select>
          </label>
        ) : null}
        <input type="search" aria-label={t('查找本页内容')} placeholder={t('查找本页内容')} value={filter} onChange={(event) => setFilter(event.target.value)} />
        <span className="office-table-start">{t('从第 {{row}} 行开始', { row: offset + 1 })}</span>
      </div>
      {rows.length === 0 ? (
        <p className="office-empty">{t('此文件没有可显示的内容。')}</p>
      ) : shown.length === 0 ? (
        <p className="office-empty">
          {t('此范围还没有匹配的内容。')}{' '}
          <button className="button compact" type="button" onClick={() => setFilter('')}>
            {t('清空搜索')}
          </button>
        </p>
      ) : (
        <div className="office-table-scroll">
          <table className="office-table">
            <thead>
              <tr>
                <th scope="col">#</th>
                {columns.map((name) => (
                  <th key={name} scope="col">
                    {name}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {shown.map(({ cells, number }) => (
                <tr key={number}>
                  <th scope="row">{number}</th>
                  {columns.map((name, index) => {
                    const text = cells[index] ?? '';
                    const label = `${name}${number}`;
                    return (
                      <td key={name}>
                        <button type="button" title={text} aria-pressed={chosen?.label === label} onClick={() => chooseCell({ label, text })}>
                          {text === '' ? '\u00a0' : text}
                        </button>
                      </td>
                    );
                  })}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {chosen ? <p className="office-table-chosen">{`${chosen.label}: ${chosen.text}`}</p> : null}
    </div>
  );
}
