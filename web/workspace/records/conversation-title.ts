export const CONVERSATION_TITLE_LIMIT = 160;

// A conversation title the service accepts: not blank, at most 160 characters, no control characters.
export function isValidConversationTitle(title: string): boolean {
  // eslint-disable-next-line no-control-regex
  return title.trim() !== '' && title.length <= CONVERSATION_TITLE_LIMIT && !/[\u0000-\u001f\u007f]/.test(title);
}
