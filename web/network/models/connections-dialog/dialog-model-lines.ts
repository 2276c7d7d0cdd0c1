import { textLines } from '../custom-connection';
import type { ModelChoice } from '../model-records';

/** Splits each line at every "|": the first part is the id, the second the name, later ones drop. */
export function parseDialogModelLines(text: string): ModelChoice[] {
  return textLines(text).map((line) => {
    const [id = '', name = ''] = line.split('|').map((part) => part.trim());
    return { id, name: name || id };
  });
}
