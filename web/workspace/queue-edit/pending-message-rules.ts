// The edit of a queued workflow message: the body without its quote block is edited, the quote is
// kept (or removed) as a card, and the request names the text it expects to replace.
import { composeMessageText, parseMessageText } from '../drafts/composed-text';
import { type MessageQuote, isRequestIDText } from '../drafts/draft-model';
import { ownValue } from '../../shell/own-key';

export const MESSAGE_TEXT_LIMIT = 12_000;

export interface PendingEditParts {
  body: string;
  quote: MessageQuote | null;
}

export function splitQueuedText(text: string): PendingEditParts {
  const { quote } = parseMessageText(text);
  if (!quote) return { body: text, quote: null };
  const prefix = composeMessageText('', quote);
  return text.startsWith(prefix) ? { body: text.slice(prefix.length), quote } : { body: text, quote: null };
}

export function composeQueuedText(body: string, quote: MessageQuote | null): string {
  return composeMessageText(body, quote);
}

export interface QueuedEditRequest {
  requestID: string;
  expectedText: string;
  text: string;
}

export function isValidEditRequest(request: QueuedEditRequest, body: string): boolean {
  return (
    body.trim() !== '' &&
    isRequestIDText(request.requestID) &&
    request.expectedText.length >= 1 &&
    request.expectedText.length <= MESSAGE_TEXT_LIMIT &&
    request.text.trim() !== '' &&
    request.text.length <= MESSAGE_TEXT_LIMIT &&
    !request.text.includes('\0')
  );
}

const EDIT_ERROR_TEXTS: Readonly<Record<string, string>> = {
  workflow_message_not_queued: '这条消息已开始执行或已取消，无法修改。编辑内容仍保留，可复制后另发一条消息。',
  workflow_message_edit_conflict: '这条消息已在其他窗口修改，尚未覆盖。编辑内容仍保留，请复制后关闭并核对最新消息。',
  workflow_message_edit_invalid: '正文需为 1–12000 个字符，不能包含空字符。',
};

export const EDIT_FALLBACK_TEXT = '保存结果尚未确认，编辑内容仍保留。请重试或关闭后核对队列中的消息。';

/** The failure text by the service's code, which the client passes through as the message. */
export function pendingEditErrorText(error: unknown): string {
  const code = error instanceof Error ? error.message : '';
  return ownValue(EDIT_ERROR_TEXTS, code) ?? EDIT_FALLBACK_TEXT;
}
