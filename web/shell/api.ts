// The one client of the local service's JSON interface under "/api". A failed reply always
// becomes an ApiError whose message is ready to show in the current language.
import { API_HEADERS, apiURL } from './api-headers';
import { knowledgeErrorText, officeErrorText, workflowErrorText } from './error-texts';
import { t, translateServiceText } from './messages';

export { knowledgeErrorText, officeErrorText, workflowErrorText };

export interface QueueConfirmation {
  nodeID: string;
  name: string;
  count: number;
  threshold: 10;
}

export interface ApiErrorBody {
  error?: string;
  queueConfirmation?: QueueConfirmation;
}

export interface ApiRequestOptions {
  timeoutMilliseconds?: number;
  signal?: AbortSignal;
}

// A request without a body reads; it may be repeated, so it gets a limit. Writes wait.
export const DEFAULT_READ_TIMEOUT_MS = 15_000;
export const TIMEOUT_TEXT = '请求超时，结果尚未确认。请重试确认同一次请求。';

export function isQueueConfirmation(value: unknown): value is QueueConfirmation {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as Record<string, unknown>;
  return (
    typeof record.nodeID === 'string' &&
    record.nodeID.length >= 1 &&
    record.nodeID.length <= 80 &&
    typeof record.name === 'string' &&
    record.name.length <= 200 &&
    Number.isSafeInteger(record.count) &&
    (record.count as number) >= 10 &&
    record.threshold === 10
  );
}

export class ApiError extends Error {
  readonly status: number;
  readonly queueConfirmation?: QueueConfirmation;
  readonly code?: string;

  constructor(message: string, status: number, queueConfirmation?: QueueConfirmation, code?: string) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    if (queueConfirmation !== undefined) this.queueConfirmation = queueConfirmation;
    if (code !== undefined) this.code = code;
  }
}

// The body's "error" is text by contract; anything else is treated as absent.
function errorField(body: unknown): string {
  if (typeof body !== 'object' || body === null || Array.isArray(body)) return '';
  const error = (body as Record<string, unknown>).error;
  return typeof error === 'string' ? error : '';
}

export function apiErrorMessage(error: string): string {
  if (error.startsWith('office_')) return officeErrorText(error);
  const knowledge = knowledgeErrorText(error);
  if (knowledge) return knowledge;
  const workflow = workflowErrorText(error);
  if (workflow) return workflow;
  return t('请求失败');
}

export function apiErrorFromReply(status: number, body: unknown): ApiError {
  const error = errorField(body);
  const candidate =
    status === 409 && typeof body === 'object' && body !== null
      ? (body as Record<string, unknown>).queueConfirmation
      : undefined;
  const code = error.length <= 100 && /^office_[a-z_]+$/.test(error) ? error : undefined;
  return new ApiError(
    apiErrorMessage(error) || t('请求失败'),
    status,
    isQueueConfirmation(candidate) ? candidate : undefined,
    code,
  );
}

interface RawReply {
  status: number;
  ok: boolean;
  text: string;
}

async function send(path: string, body: unknown, options: ApiRequestOptions): Promise<RawReply> {
  const hasBody = body !== undefined;
  const limit = options.timeoutMilliseconds ?? (hasBody ? 0 : DEFAULT_READ_TIMEOUT_MS);
  const callerSignal = options.signal;
  let controller: AbortController | undefined;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const followCaller = () => controller?.abort(callerSignal?.reason);

  if (limit > 0 || callerSignal) {
    controller = new AbortController();
    if (callerSignal?.aborted) controller.abort(callerSignal.reason);
    else callerSignal?.addEventListener('abort', followCaller, { once: true });
    if (limit > 0) timer = setTimeout(() => controller?.abort(), limit);
  }

  try {
    const init: RequestInit = {
      method: hasBody ? 'POST' : 'GET',
      credentials: 'same-origin',
      headers: { ...API_HEADERS },
    };
    if (hasBody) init.body = JSON.stringify(body);
    if (controller) init.signal = controller.signal;
    const reply = await fetch(apiURL(path), init);
    return { status: reply.status, ok: reply.ok, text: await reply.text() };
  } catch (failure) {
    if (controller?.signal.aborted && !callerSignal?.aborted) throw new Error(t(TIMEOUT_TEXT));
    throw failure;
  } finally {
    if (timer !== undefined) clearTimeout(timer);
    callerSignal?.removeEventListener('abort', followCaller);
  }
}

// Every reply under "/api" carries JSON. One that does not (a proxy's HTML error page, a cut-off
// body) is a failed request with its status, so a 401 still leads to a new sign-in.
export function readReply<T>(reply: RawReply): T {
  let parsed: unknown;
  try {
    parsed = JSON.parse(reply.text);
  } catch {
    throw new ApiError(t('请求失败'), reply.status);
  }
  if (!reply.ok) throw apiErrorFromReply(reply.status, parsed);
  return parsed as T;
}

export async function apiRequest<T = unknown>(path: string, body?: unknown, options: ApiRequestOptions = {}): Promise<T> {
  return readReply<T>(await send(path, body, options));
}

/**
 * A read (a POST when `options.body` is given) that is skipped when the reply's text equals
 * `previousText`: an unchanged snapshot is neither parsed nor merged again. `parse`, when given, reads a successful reply's text instead
 * (off the page's thread); when it fails, the reply is read here.
 */
export async function apiReadIfChanged<T>(
  path: string,
  previousText: string | null,
  options: ApiRequestOptions & { body?: unknown } = {},
  parse?: (text: string) => Promise<unknown>,
): Promise<{ changed: false } | { changed: true; value: T; text: string }> {
  const reply = await send(path, options.body, options);
  if (reply.ok && previousText !== null && reply.text === previousText) return { changed: false };
  if (reply.ok && parse) {
    const parsed = await parse(reply.text).then(
      (value) => ({ value: value as T }),
      () => null,
    );
    if (parsed) return { changed: true, value: parsed.value, text: reply.text };
  }
  return { changed: true, value: readReply<T>(reply), text: reply.text };
}
