// The time a history row shows: the hour and minute for an update today, else the month and day.
import { currentLanguage } from '../../shell/messages';

const timeFormatters = new Map<string, Intl.DateTimeFormat>();

export function rowDateText(updatedAt: string, now: Date = new Date()): string {
  const date = new Date(updatedAt);
  if (Number.isNaN(date.getTime())) return '';
  if (date.toDateString() === now.toDateString()) {
    const language = currentLanguage();
    let formatter = timeFormatters.get(language);
    if (!formatter) {
      formatter = new Intl.DateTimeFormat(language, { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });
      timeFormatters.set(language, formatter);
    }
    return formatter.format(date);
  }
  return `${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
}
