// The short date and time shown beside receipts, activities and history rows.
import { currentLanguage } from '../../shell/messages';

const options: Intl.DateTimeFormatOptions = { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' };

/** A time text or number in the current language; empty when it does not parse. */
export function formatShortDateTime(value: string | number): string {
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return '';
  return new Intl.DateTimeFormat(currentLanguage(), options).format(date);
}
