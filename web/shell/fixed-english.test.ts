// Every row whose English is fixed word for word reads so in its table: the interface table, which
// the native catalog shares, and the table of texts the local service sends.
import { describe, expect, it } from 'vitest';

import { serviceMessagesEn, uiMessagesEn } from './messages';
import { type FixedRow, fixedInterfaceEnglish, fixedServiceEnglish } from './test-support/fixed-english';

/** What the table gives for each fixed row's key, to compare with the rows as a whole. */
const asGiven = (rows: readonly FixedRow[], table: Readonly<Record<string, string>>) =>
  Object.fromEntries(rows.map(([chinese]) => [chinese, Object.hasOwn(table, chinese) ? table[chinese] : undefined]));

describe('rows with fixed English', () => {
  it.each([
    ['the interface table', fixedInterfaceEnglish, uiMessagesEn],
    ["the service's table", fixedServiceEnglish, serviceMessagesEn],
  ] as const)('read word for word in %s', (_table, rows, table) => {
    expect(asGiven(rows, table)).toEqual(Object.fromEntries(rows));
  });
});
