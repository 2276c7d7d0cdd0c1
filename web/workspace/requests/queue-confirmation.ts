// A submission to a device whose queue is crowded asks the person first; on consent the same
// request (same requestID) is sent again naming the device it was confirmed for.
import type { QueueConfirmation } from '../../shell/api';
import type { ApiRequest } from './send-message';
import { WRITE_TIMEOUT_MS } from './send-message';

export const MAX_QUEUE_ATTEMPTS = 4;
export const TARGET_CHANGED_TEXT = '目标机器发生变化，请检查队列后重新提交。';

export type ConfirmQueue = (confirmation: QueueConfirmation, title: string) => Promise<boolean>;

function confirmationOf(failure: unknown): QueueConfirmation | undefined {
  if (failure instanceof Error && failure.name === 'ApiError') {
    return (failure as Error & { queueConfirmation?: QueueConfirmation }).queueConfirmation;
  }
  return undefined;
}

export async function submitWithQueueConfirmation<T>(
  api: ApiRequest,
  path: string,
  body: Record<string, unknown>,
  confirm: ConfirmQueue,
  translate: (text: string) => string,
): Promise<T | null> {
  const request: Record<string, unknown> = {
    ...body,
    requestID: typeof body.requestID === 'string' && body.requestID ? body.requestID : crypto.randomUUID(),
  };
  for (let attempt = 0; attempt < MAX_QUEUE_ATTEMPTS; attempt += 1) {
    try {
      return await api<T>(path, { ...request }, { timeoutMilliseconds: WRITE_TIMEOUT_MS });
    } catch (failure) {
      const confirmation = confirmationOf(failure);
      if (!confirmation) throw failure;
      // No attempt is left to act on a consent: the person is not asked a question whose "yes" is ignored.
      if (attempt === MAX_QUEUE_ATTEMPTS - 1) break;
      const title = typeof body.title === 'string' ? body.title : '';
      if (!(await confirm(confirmation, title))) return null;
      request.queueConfirmedFor = confirmation.nodeID;
    }
  }
  throw new Error(translate(TARGET_CHANGED_TEXT));
}
