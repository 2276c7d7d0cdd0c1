import { currentLanguage } from '../../shell/messages';

// Building a formatter is far dearer than using one, and a library lists a thousand times.
const formatters = new Map<string, Intl.DateTimeFormat>();

function formatter(language: string): Intl.DateTimeFormat {
  let found = formatters.get(language);
  if (!found) {
    found = new Intl.DateTimeFormat(language, { dateStyle: 'medium', timeStyle: 'short' });
    formatters.set(language, found);
  }
  return found;
}

/** A service time in the reader's local format; an unreadable time shows as sent. */
export function localTime(iso: string | null | undefined): string {
  if (!iso) return '';
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  return formatter(currentLanguage()).format(date);
}
