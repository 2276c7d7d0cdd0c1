export const CONVERSATION_TITLE_LIMIT = 160;

// A conversation title the service accepts: at most 160 characters and no control characters.
export function isValidConversationTitle(title: string): boolean {
  // eslint-disable-next-line no-control-regex
  return title.length <= CONVERSATION_TITLE_LIMIT && !/[\u0000-\u001f\u007f]/.test(title);
}
