import { fileOperations, knowledgeKey, knowledgeOperations, rememberDismissed, shownOperation } from './operations';
import { activitySnapshot, knowledgeEntry, SAMPLED } from './test-support/snapshots';

describe('knowledge operations', () => {
  test.each([
    ['completed 2,999 ms before the sample', 2_999, 1],
    ['completed 3,000 ms before the sample', 3_000, 0],
  ])('a completed entry %s', (_, age, shown) => {
    const snapshot = activitySnapshot({}, [knowledgeEntry({ status: 'completed', completedAt: SAMPLED - age })]);
    expect(knowledgeOperations(snapshot, SAMPLED + 60_000, [])).toHaveLength(shown);
  });

  test('a completed entry without completedAt ages from updatedAt; a failed one stays', () => {
    const snapshot = activitySnapshot({}, [
      knowledgeEntry({ id: 'a', status: 'completed', completedAt: 0, updatedAt: SAMPLED - 5_000 }),
      knowledgeEntry({ id: 'b', status: 'failed', completedAt: SAMPLED - 50_000, error: 'knowledge_busy' }),
    ]);
    const [failed, ...rest] = knowledgeOperations(snapshot, SAMPLED, []);
    expect(rest).toEqual([]);
    expect(failed).toMatchObject({ id: 'b', label: '查找知识', state: 'failed', error: '知识库正在处理其他请求，请稍后重试。' });
  });

  test('dismissed keys hide their entry; count is activeCount, else occurrences', () => {
    const kept = knowledgeEntry({ id: 'a', activeCount: 0, occurrences: 4, action: 'withdraw' });
    const hidden = knowledgeEntry({ id: 'b' });
    const snapshot = activitySnapshot({}, [kept, hidden]);
    expect(knowledgeOperations(snapshot, SAMPLED, [knowledgeKey(hidden)])).toEqual([
      { id: 'a', label: '撤回记忆', state: 'running', action: 'withdraw', error: '', count: 4 },
    ]);
  });

  test('the 33rd dismissal forgets the oldest key; a repeated key moves to the end', () => {
    let keys: string[] = [];
    for (let index = 1; index <= 33; index += 1) keys = rememberDismissed(keys, `k${index}`);
    expect(keys).toHaveLength(32);
    expect(keys[0]).toBe('k2');
    expect(rememberDismissed(['a', 'b', 'c'], 'a')).toEqual(['b', 'c', 'a']);
  });
});

describe('file operations and the shown item', () => {
  test('file entries read as their kind, label and error text', () => {
    expect(
      fileOperations([
        { id: 'f1', kind: 'file-read', state: 'failed', label: 'plan.docx', startedAt: 1, errorCode: 'office_busy' },
        { id: 'f2', kind: 'file-save', state: 'running', startedAt: 2 },
      ]),
    ).toEqual([
      { id: 'f1', label: '读取文件 · plan.docx', state: 'failed', action: 'read', error: '正在处理其他文件，请稍后重试。', count: 0 },
      { id: 'f2', label: '保存文件', state: 'running', action: 'save', error: '', count: 0 },
    ]);
  });

  test('a file label shows what would draw as nothing as codes', () => {
    const [entry] = fileOperations([{ id: 'f1', kind: 'file-read', state: 'running', label: 'plan.pdf\u2800\u2800.exe', startedAt: 1 }]);
    expect(entry?.label).toBe('读取文件 · plan.pdf<U+2800><U+2800>.exe');
  });

  test.each([
    [['completed', 'failed', 'running'], 2],
    [['completed', 'partial'], 1],
    [['completed', 'completed'], 0],
  ])('of %j the badge shows item %i', (states, index) => {
    const items = states.map((state, position) => ({ id: String(position), label: '', state, action: '', error: '', count: 0 }));
    expect(shownOperation(items)?.id).toBe(String(index));
  });
});
