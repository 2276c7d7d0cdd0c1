import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { TablePart } from './TablePart';

describe('a workbook part', () => {
  it('names its sheets with their blank-drawing characters shown as codes', () => {
    const part = { kind: 'table' as const, sheets: [{ name: 'Summary' }, { name: 'Q1\u3164\u3164\u2800' }], columns: 1, rows: [['a']] };
    render(<TablePart part={part} sheet={0} offset={0} chosen={null} chooseSheet={() => undefined} chooseCell={() => undefined} />);
    const names = [...screen.getByRole('combobox').querySelectorAll('option')].map((option) => option.textContent);
    expect(names).toEqual(['Summary', 'Q1<U+3164><U+3164><U+2800>']);
  });
});
