// The punctuation that joins a label to its text and the items of a list, in the language of the
// moment: Chinese uses full-width marks that read wrong in an English line.
import { currentLanguage } from './messages';

/** Between a label and its text: "标签：文本" and "Label: text". */
export function labelSeparator(): string {
  return currentLanguage() === 'en' ? ': ' : '：';
}

/** Between the items of a list: "甲、乙" and "one, two". */
export function listSeparator(): string {
  return currentLanguage() === 'en' ? ', ' : '、';
}
