import { describe, expect, it, vi } from 'vitest';

import { attachmentBatchError } from './batch-rules';
import { type AttachmentItem, uploadAttachment } from './upload';

const ID = '16fd2706-8baf-433b-82eb-8c7fada847da';

function item(size: number, name = 'data.bin'): AttachmentItem {
  return { id: ID, file: new File([new Uint8Array(size).fill(7)], name), state: 'preparing' };
}

type Answer = { state: string; receivedBytes: number; error?: string };

/** A service that answers registration with `registered` and each chunk with `chunk` of the honest count. */
function service(registered: (size: number) => Answer, chunk: (honest: number, size: number) => Answer = (honest) => ({ state: 'receiving', receivedBytes: honest })) {
  const calls: { path: string; body: Record<string, unknown> }[] = [];
  let size = 0;
  const request = vi.fn(async (path: string, body: unknown) => {
    const record = body as Record<string, unknown>;
    calls.push({ path, body: record });
    if (path === '/task-files/uploads') {
      size = record.bytes as number;
      return registered(size);
    }
    const honest = (record.offset as number) + atob(record.data as string).length;
    const answer = chunk(honest, size);
    return honest === size && answer.state === 'receiving' && answer.receivedBytes === honest ? { state: 'complete', receivedBytes: honest } : answer;
  });
  return { request: request as never, calls };
}

describe('uploading an attachment', () => {
  it('hashes, registers and sends 32 KiB chunks from the service count', async () => {
    const { request, calls } = service(() => ({ state: 'receiving', receivedBytes: 32_768 }));
    const updates: Partial<AttachmentItem>[] = [];
    await uploadAttachment(item(100_000), (change) => updates.push(change), request);
    expect(calls[0]!.body).toEqual({
      id: ID,
      name: 'data.bin',
      bytes: 100_000,
      sha256: expect.stringMatching(/^[0-9a-f]{64}$/),
      mime: 'application/octet-stream',
    });
    expect(Object.keys(calls[0]!.body)).toEqual(['id', 'name', 'bytes', 'sha256', 'mime']);
    expect(calls.slice(1).map((call) => [call.path, call.body.offset])).toEqual([
      [`/task-files/uploads/${ID}/chunk`, 32_768],
      [`/task-files/uploads/${ID}/chunk`, 65_536],
      [`/task-files/uploads/${ID}/chunk`, 98_304],
    ]);
    expect(updates.at(-1)).toMatchObject({ state: 'complete', receivedBytes: 100_000 });
  });

  it('sends no chunk when registration finds the whole file', async () => {
    const { request, calls } = service((size) => ({ state: 'complete', receivedBytes: size }));
    await uploadAttachment(item(10), () => undefined, request);
    expect(calls).toHaveLength(1);
  });

  it.each<[string, number, (size: number) => Answer, ((honest: number, size: number) => Answer) | undefined, string]>([
    ['an early "complete" at registration', 50_000, () => ({ state: 'complete', receivedBytes: 10 }), undefined, '上传进度未确认，请重试原文件。'],
    ['a negative count', 50_000, () => ({ state: 'receiving', receivedBytes: -5 }), undefined, '上传进度未确认，请重试原文件。'],
    ['a count beyond the file', 50_000, (size) => ({ state: 'receiving', receivedBytes: size + 1 }), undefined, '上传进度未确认，请重试原文件。'],
    ['a fractional count', 50_000, () => ({ state: 'receiving', receivedBytes: 1.5 }), undefined, '上传进度未确认，请重试原文件。'],
    ['an unknown state', 50_000, () => ({ state: 'paused', receivedBytes: 0 }), undefined, '上传进度未确认，请重试原文件。'],
    ['a chunk answered short', 50_000, () => ({ state: 'receiving', receivedBytes: 0 }), (honest) => ({ state: 'receiving', receivedBytes: honest - 1 }), '上传进度未确认，请重试原文件。'],
    ['a chunk answered "complete" early', 50_000, () => ({ state: 'receiving', receivedBytes: 0 }), (honest) => ({ state: 'complete', receivedBytes: honest }), '上传进度未确认，请重试原文件。'],
    ['"receiving" for an empty file', 0, () => ({ state: 'receiving', receivedBytes: 0 }), undefined, '服务器返回的文件进度无效。'],
    ['a refused registration', 10, () => ({ state: 'failed', receivedBytes: 0, error: 'digest mismatch' }), undefined, 'digest mismatch'],
    ['a refusal without a text', 10, () => ({ state: 'failed', receivedBytes: 0 }), undefined, '文件校验失败，请移除此项后重新选择。'],
  ])('fails on %s', async (_case, size, registered, chunk, message) => {
    const { request } = service(registered, chunk);
    await expect(uploadAttachment(item(size), () => undefined, request)).rejects.toThrow(message);
  });

  it.each([
    ['an entry restored without its bytes', { id: ID, file: { name: 'a.txt', size: 1, type: '' }, state: 'failed' }, '请移除此附件后重新选择原文件。'],
    ['a credential name', item(1, 'id_rsa'), '此类凭据或身份文件不能作为任务附件传送。'],
  ] as const)('refuses %s before any request', async (_case, entry, message) => {
    const { request, calls } = service(() => ({ state: 'receiving', receivedBytes: 0 }));
    await expect(uploadAttachment(entry as AttachmentItem, () => undefined, request)).rejects.toThrow(message);
    expect(calls).toHaveLength(0);
  });
});

describe('the batch rule', () => {
  const file = (name: string, size = 1) => ({ name, size });
  it.each([
    ['a sixth file', [1, 2, 3, 4, 5].map((n) => file(`${n}.txt`)), [file('6.txt')], '每批最多 5 个文件，合计 1000 MiB。'],
    ['files over 1000 MiB together', [1, 2, 3, 4].map((n) => file(`${n}.bin`, 209_715_200)), [file('5.bin', 209_715_201)], '每批最多 5 个文件，合计 1000 MiB。'],
    ['a file over 200 MiB', [], [file('big.bin', 209_715_201)], '文件 big.bin 超过单个文件上限 200.0 MiB。'],
    ['id_rsa', [], [file('id_rsa')], '此类凭据或身份文件不能作为任务附件传送。'],
    ['.env.local', [], [file('.env.local')], '此类凭据或身份文件不能作为任务附件传送。'],
    ['deploy-token.txt', [], [file('deploy-token.txt')], '此类凭据或身份文件不能作为任务附件传送。'],
    ['secrets.yaml', [], [file('secrets.yaml')], '此类凭据或身份文件不能作为任务附件传送。'],
    ['server.pem', [], [file('server.pem')], '此类凭据或身份文件不能作为任务附件传送。'],
    ['nul.txt', [], [file('nul.txt')], '文件名是 Windows 保留名称。'],
    ['COM1', [], [file('COM1')], '文件名是 Windows 保留名称。'],
    ['a name ending in a full stop', [], [file('notes.')], '文件名包含不支持的路径或控制字符。'],
    ['a name starting with a space', [], [file(' notes.txt')], '文件名包含不支持的路径或控制字符。'],
    ['tokenizer.py', [], [file('tokenizer.py')], ''],
    ['oauth.txt', [], [file('oauth.txt')], ''],
    ['five files of which one failed before', [1, 2, 3, 4].map((n) => file(`${n}.txt`)), [file('5.txt')], ''],
  ])('%s', (_case, current, added, text) => expect(attachmentBatchError(current, added)).toBe(text));
});
