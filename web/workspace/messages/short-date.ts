// The short date and time shown beside receipts, activities and history rows.
import { currentLanguage } from '../../shell/messages';

const options: Intl.DateTimeFormatOptions = { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' };

// Building a formatter costs far more than using one.
const formatters = new Map<string, Intl.DateTimeFormat>();

/** A time text or number in the current language; empty when it does not parse. */
export function formatShortDateTime(value: string | number): string {
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return '';
  const language = currentLanguage();
  let formatter = formatters.get(language);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(language, options);
    formatters.set(language, formatter);
  }
  return formatter.format(date);
}
