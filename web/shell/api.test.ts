import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import {
  ApiError,
  apiReadIfChanged,
  apiRequest,
  isQueueConfirmation,
  knowledgeErrorText,
  officeErrorText,
  workflowErrorText,
} from './api';
import { i18n } from './messages';

const TIMEOUT_ZH = '请求超时，结果尚未确认。请重试确认同一次请求。';
const validConfirmation = { nodeID: 'node-a', name: 'Build', count: 12, threshold: 10 };

function jsonReply(status: number, body: unknown): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

// A fetch that never answers on its own but honours its signal, as the platform's does.
function hangingFetch() {
  return vi.fn(
    (_url: string, init?: RequestInit) =>
      new Promise<Response>((_resolve, reject) => {
        const signal = init?.signal;
        if (signal?.aborted) reject(signal.reason);
        signal?.addEventListener('abort', () => reject(signal.reason));
      }),
  );
}

let fetchMock: ReturnType<typeof vi.fn>;

beforeEach(() => {
  fetchMock = vi.fn(async () => jsonReply(200, { ok: true }));
  vi.stubGlobal('fetch', fetchMock);
});

afterEach(async () => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  await i18n.changeLanguage('zh-CN');
});

describe('apiRequest sends', () => {
  it('a GET without a body and a POST with its JSON, both with exactly the two headers', async () => {
    await apiRequest('/bootstrap');
    await apiRequest('/workflows?x=1', { title: 'a' });
    const [[getUrl, getInit], [postUrl, postInit]] = fetchMock.mock.calls as [[string, RequestInit], [string, RequestInit]];
    expect(getUrl).toBe('/api/bootstrap');
    expect(getInit).toMatchObject({ method: 'GET', credentials: 'same-origin' });
    expect(getInit.body).toBeUndefined();
    expect(postUrl).toBe('/api/workflows?x=1');
    expect(postInit).toMatchObject({ method: 'POST', credentials: 'same-origin', body: '{"title":"a"}' });
    for (const init of [getInit, postInit]) {
      expect(init.headers).toEqual({ 'Content-Type': 'application/json', 'X-Tarnwey-Request': '1' });
    }
  });

  it('resolves with the parsed reply', async () => {
    fetchMock.mockResolvedValueOnce(jsonReply(200, { tasks: [1, 2] }));
    await expect(apiRequest('/tasks')).resolves.toEqual({ tasks: [1, 2] });
  });

  it.each([
    [200, ''],
    [200, '<html>'],
    [401, '<html><body>Sign in at the proxy</body></html>'],
    [502, '<html>Bad gateway</html>'],
    [500, 'Internal Server Error'],
  ])('turns a %i reply whose body %j is not JSON into "请求失败" with its status', async (status, text) => {
    fetchMock.mockResolvedValueOnce(new Response(text, { status }));
    const failure = await apiRequest('/tasks').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ message: '请求失败', status });
  });

  it('skips an unchanged read, and parses a changed one', async () => {
    fetchMock.mockResolvedValueOnce(new Response('{"a":1}', { status: 200 }));
    const first = await apiReadIfChanged<{ a: number }>('/bootstrap', null);
    expect(first).toEqual({ changed: true, value: { a: 1 }, text: '{"a":1}' });
    fetchMock.mockResolvedValueOnce(new Response('{"a":1}', { status: 200 }));
    await expect(apiReadIfChanged('/bootstrap', '{"a":1}')).resolves.toEqual({ changed: false });
    fetchMock.mockResolvedValueOnce(new Response('{"error":"x"}', { status: 500 }));
    await expect(apiReadIfChanged('/bootstrap', '{"error":"x"}')).rejects.toMatchObject({ status: 500 });
  });

  it('posts a body with a read that is skipped when unchanged', async () => {
    fetchMock.mockResolvedValueOnce(new Response('{"a":1}', { status: 200 }));
    await expect(apiReadIfChanged('/attention/check', '{"a":1}', { body: {} })).resolves.toEqual({ changed: false });
    expect(fetchMock).toHaveBeenCalledWith('/api/attention/check', expect.objectContaining({ method: 'POST', body: '{}' }));
  });

  it('passes a network failure through unchanged', async () => {
    const failure = new TypeError('Failed to fetch');
    fetchMock.mockRejectedValueOnce(failure);
    await expect(apiRequest('/tasks')).rejects.toBe(failure);
  });
});

describe('apiRequest time limits', () => {
  it('gives up a GET after 15 seconds with the time-out text', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('fetch', hangingFetch());
    const request = apiRequest('/bootstrap');
    const outcome = expect(request).rejects.toThrow(TIMEOUT_ZH);
    await vi.advanceTimersByTimeAsync(14_999);
    let settled = false;
    void request.catch(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await outcome;
  });

  it('gives the time-out text in English when the language is English', async () => {
    await i18n.changeLanguage('en');
    vi.useFakeTimers();
    vi.stubGlobal('fetch', hangingFetch());
    const outcome = expect(apiRequest('/bootstrap', undefined, { timeoutMilliseconds: 50 })).rejects.toThrow(
      'The request timed out; the result is unconfirmed. Retry to confirm the same request.',
    );
    await vi.advanceTimersByTimeAsync(50);
    await outcome;
  });

  it.each([
    ['a POST with no options', { a: 1 }, undefined],
    ['a GET with a limit of 0', undefined, { timeoutMilliseconds: 0 }],
  ])('never times out %s', async (_name, body, options) => {
    vi.useFakeTimers();
    const fetch = hangingFetch();
    vi.stubGlobal('fetch', fetch);
    let settled = false;
    void apiRequest('/x', body, options).catch(() => (settled = true));
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    expect(settled).toBe(false);
    expect(fetch.mock.calls[0]?.[1]?.signal).toBeUndefined();
  });

  it("passes the caller's abort through instead of the time-out text", async () => {
    vi.stubGlobal('fetch', hangingFetch());
    const caller = new AbortController();
    const reason = new DOMException('left the view', 'AbortError');
    const request = apiRequest('/bootstrap', undefined, { signal: caller.signal });
    caller.abort(reason);
    await expect(request).rejects.toBe(reason);
  });

  it('does not send a request whose signal has already aborted', async () => {
    const fetch = hangingFetch();
    vi.stubGlobal('fetch', fetch);
    const caller = new AbortController();
    caller.abort();
    await expect(apiRequest('/bootstrap', undefined, { signal: caller.signal })).rejects.toBe(caller.signal.reason);
    expect((fetch.mock.calls[0]?.[1] as RequestInit | undefined)?.signal?.aborted ?? true).toBe(true);
  });

  it("stops listening to the caller's signal once the request is over", async () => {
    const caller = new AbortController();
    const remove = vi.spyOn(caller.signal, 'removeEventListener');
    await apiRequest('/bootstrap', undefined, { signal: caller.signal });
    expect(remove).toHaveBeenCalledWith('abort', expect.any(Function));
  });
});

describe('apiRequest failures', () => {
  async function failure(status: number, body: unknown): Promise<ApiError> {
    fetchMock.mockResolvedValueOnce(jsonReply(status, body));
    const error = await apiRequest('/x').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    return error as ApiError;
  }

  it('carries the status, and the office code only for an office code', async () => {
    const office = await failure(500, { error: 'office_busy' });
    expect(office).toMatchObject({ name: 'ApiError', status: 500, code: 'office_busy', message: '正在处理其他文件，请稍后重试。' });
    const other = await failure(409, { error: 'workflow_version_conflict' });
    expect(other.status).toBe(409);
    expect(other.code).toBeUndefined();
    const tooLong = await failure(400, { error: `office_${'a'.repeat(94)}` });
    expect(tooLong.code).toBeUndefined();
  });

  it('keeps a valid queue confirmation only on a 409', async () => {
    expect((await failure(409, { error: 'x', queueConfirmation: validConfirmation })).queueConfirmation).toEqual(
      validConfirmation,
    );
    expect((await failure(400, { error: 'x', queueConfirmation: validConfirmation })).queueConfirmation).toBeUndefined();
    expect(
      (await failure(409, { error: 'x', queueConfirmation: { ...validConfirmation, count: 9 } })).queueConfirmation,
    ).toBeUndefined();
  });

  it.each([
    ['an office code', { error: 'office_page' }, 'This page does not exist.'],
    ['an unknown office code, as it came', { error: 'office_mystery' }, 'office_mystery'],
    ['a knowledge code', { error: 'knowledge_note_not_active' }, 'The note was replaced or withdrawn. Refresh and retry.'],
    ['a workflow code', { error: 'dependency_cycle' }, 'The plan contains a dependency cycle. Execution has not started.'],
    ['a known service text', { error: '用户名或密码错误' }, 'Incorrect username or password'],
    ['an unknown text, as it came', { error: 'disk on fire' }, 'disk on fire'],
    ['no error at all', {}, 'Request failed'],
    ['an empty error', { error: '' }, 'Request failed'],
    ['an error that is not text', { error: { nested: true } }, 'Request failed'],
    ['a body that is not an object', [1, 2], 'Request failed'],
  ])('turns %s into its English text', async (_name, body, expected) => {
    await i18n.changeLanguage('en');
    const error = await failure(422, body);
    expect(error.message).toBe(expected);
    expect(error.status).toBe(422);
  });
});

describe('the code texts', () => {
  it.each([
    ['knowledge_source_changed_busy', '内容已更新，请重新打开并核对后再操作。运行中的任务保留原版本。'],
    ['knowledge_confirmation_required', '请先确认会话条目，再保存到项目记忆。'],
    ['knowledge_catalog_too_large', '内容超过容量限制，请缩小文件夹或条目范围。'],
    ['knowledge_node_offline', '来源 Node 或 Brain 暂时不可用，无法确认最新版。请恢复连接后重试。'],
    ['knowledge_busy', '知识库正在处理其他请求，请稍后重试。'],
    ['knowledge_whatever', '知识库操作未完成，请检查输入并重试。'],
    ['note_not_active', ''],
    ['', ''],
  ])('knowledgeErrorText(%j) gives the first matching rule', (code, expected) => {
    expect(knowledgeErrorText(code)).toBe(expected);
  });

  it.each([
    ['context_note_conflict', '上下文已变化，请刷新并核对后重试。'],
    ['locked_target', '计划包含锁定 Node 之外的执行，尚未开始执行。'],
    ['', ''],
    ['some_other_code', 'some_other_code'],
    // The table is looked up by its own keys only, never by inherited names.
    ['toString', 'toString'],
  ])('workflowErrorText(%j) gives %j', (code, expected) => {
    expect(workflowErrorText(code)).toBe(expected);
  });

  it('follows the language at each call', async () => {
    expect(officeErrorText('office_sheet')).toBe('此工作表不存在。');
    await i18n.changeLanguage('en');
    expect(officeErrorText('office_sheet')).toBe('This worksheet does not exist.');
    expect(workflowErrorText('workflow_message_queue_full')).toBe('Up to 50 messages can wait in the queue. Wait for some to finish.');
  });
});

describe('isQueueConfirmation', () => {
  it.each([
    [validConfirmation, true],
    [{ ...validConfirmation, name: '' }, true],
    [{ ...validConfirmation, nodeID: 'n'.repeat(80), name: 'x'.repeat(200) }, true],
    [{ ...validConfirmation, count: 9 }, false],
    [{ ...validConfirmation, count: 10.5 }, false],
    [{ ...validConfirmation, count: Number.MAX_SAFE_INTEGER + 1 }, false],
    [{ ...validConfirmation, threshold: 11 }, false],
    [{ ...validConfirmation, nodeID: '' }, false],
    [{ ...validConfirmation, nodeID: 'n'.repeat(81) }, false],
    [{ ...validConfirmation, name: 'x'.repeat(201) }, false],
    [{ ...validConfirmation, name: undefined }, false],
    [null, false],
    ['node-a', false],
  ])('%j gives %s', (value, expected) => {
    expect(isQueueConfirmation(value)).toBe(expected);
  });
});
