// One way to show a file name that came from outside (the service, another device, a document):
// every invisible or reordering character is shown as its code, and the name is isolated from the
// text around it, so "invoice<U+202E>fdp.exe" can never read as "invoiceexe.pdf".
import { replaceInvisible } from '../records/invisible-characters';

const codeOf = (character: string) => `<U+${character.codePointAt(0)!.toString(16).toUpperCase().padStart(4, '0')}>`;

/** The name with each invisible, blank or reordering character replaced by its visible code. */
export function visibleName(name: string): string {
  return replaceInvisible(name, codeOf);
}

export function FileName({ name, className }: { name: string; className?: string }) {
  return <bdi className={className}>{visibleName(name)}</bdi>;
}
