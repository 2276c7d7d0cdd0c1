// Characters that draw as nothing or change how the text around them reads: C0 and C1 controls,
// DEL, the bidirectional marks, embeddings, overrides and isolates, zero-width and other invisible
// format characters, line and paragraph separators and the byte-order mark. Names and labels from
// outside must never carry them onto the screen as they are.

const SOURCE = '[\\u0000-\\u001f\\u007f-\\u009f\\u00ad\\u061c\\u180e\\u200b-\\u200f\\u2028-\\u202e\\u2060-\\u2064\\u2066-\\u206f\\ufeff\\ufff9-\\ufffb]';

/** Every such character (global: for replacing). */
export const INVISIBLE_CHARACTERS = new RegExp(SOURCE, 'g');

/** Whether the text holds one of them. */
export function hasInvisibleCharacter(text: string): boolean {
  return new RegExp(SOURCE).test(text);
}
