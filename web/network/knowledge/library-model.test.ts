import { categoryIndent, categoryTree, effectiveFilter, filterKnowledgeEntries, knowledgeCounts, visibleCategoryRows, type LocalLibraryEntry } from './library-model';
import { entry } from './test-support/fake-knowledge';
import { commonBrains, newMemoryCategory } from './use-library-dialogs';

const local = (fields: Parameters<typeof entry>[0]): LocalLibraryEntry => ({ ...entry(fields), brainID: null, nodeName: '本机' });

const entries = [
  local({ name: 'deploy', category: 'Ops/Deploy', kind: 'skill', sharedBrains: ['b1'] }),
  local({ name: 'ops note', category: 'Ops' }),
  local({ name: 'opsfan', category: 'Opsfan/x', sharedBrains: ['b2'] }),
  local({ name: 'blank', category: ' / /' }),
];
const names = (list: readonly LocalLibraryEntry[]) => list.map((item) => item.name);
const base = { filter: 'all' as const, brainFilter: '', category: '', query: '', localScope: true };

describe('filterKnowledgeEntries', () => {
  test.each([
    [{}, ['deploy', 'ops note', 'opsfan', 'blank']],
    [{ category: 'Ops' }, ['deploy', 'ops note']],
    [{ category: 'Ops/Deploy' }, ['deploy']],
    [{ filter: 'shared' }, ['deploy', 'opsfan']],
    [{ filter: 'private' }, ['ops note', 'blank']],
    [{ filter: 'shared', brainFilter: 'b2' }, ['opsfan']],
    [{ filter: 'shared', localScope: false }, ['deploy', 'ops note', 'opsfan', 'blank']],
    [{ filter: 'skill' }, ['deploy']],
    [{ filter: 'memory' }, ['ops note', 'opsfan', 'blank']],
    [{ query: '  DEPLOY ' }, ['deploy']],
    [{ query: '本机' }, ['deploy', 'ops note', 'opsfan', 'blank']],
  ] as const)('%j → %j', (options, expected) => {
    expect(names(filterKnowledgeEntries(entries, { ...base, ...options }))).toEqual(expected);
  });
});

describe('the category outline', () => {
  test('whole segments, counts of shared entries, and blank categories left out', () => {
    const tree = categoryTree(entries);
    expect(tree.map((node) => [node.path, node.count, node.shared])).toEqual([
      ['Ops', 2, 1],
      ['Opsfan', 1, 1],
    ]);
    expect(tree[0]!.children.map((node) => [node.path, node.depth, node.skills])).toEqual([['Ops/Deploy', 1, 1]]);
  });

  test('a path deeper than the call stack is outlined to its last segment', () => {
    const rows = visibleCategoryRows(categoryTree([local({ category: 'a/'.repeat(100_000) })]), new Set());
    expect(rows).toHaveLength(100_000);
    expect(rows.at(-1)!.node.depth).toBe(99_999);
  });

  test('a collapsed node hides its children only', () => {
    const tree = categoryTree(entries);
    expect(visibleCategoryRows(tree, new Set()).map((row) => [row.node.path, row.hasChildren, row.expanded])).toEqual([
      ['Ops', true, true],
      ['Ops/Deploy', false, true],
      ['Opsfan', true, true],
      ['Opsfan/x', false, true],
    ]);
    expect(visibleCategoryRows(tree, new Set(['Ops'])).map((row) => row.node.path)).toEqual(['Ops', 'Opsfan', 'Opsfan/x']);
  });

  test.each([
    [0, 6],
    [1, 20],
    [5, 76],
    [6, 76],
    [12, 76],
  ])('depth %d is indented %d px', (depth, px) => {
    expect(categoryIndent(depth)).toBe(px);
  });
});

describe('counts and small rules', () => {
  test('counts, and a Brain source treating sharing filters as all', () => {
    expect(knowledgeCounts(entries)).toEqual({ total: 4, private: 2, shared: 2, skill: 1, memory: 3 });
    expect(['all', 'private', 'shared', 'skill', 'memory'].map((filter) => effectiveFilter(filter as never, false))).toEqual([
      'all', 'all', 'all', 'skill', 'memory',
    ]);
    expect(effectiveFilter('shared', true)).toBe('shared');
  });

  test.each([
    ['', ''],
    ['Skills', ''],
    ['Skills/web', 'Skills/web'],
    ['项目', '项目'],
  ])('a new memory under %j starts in %j', (selected, expected) => {
    expect(newMemoryCategory(selected)).toBe(expected);
  });

  test('the bulk preset is the Brains every entry shares', () => {
    expect(commonBrains([entry({ sharedBrains: ['x', 'y'] }), entry({ sharedBrains: ['y', 'x'] }), entry({ sharedBrains: [] })])).toEqual([]);
    expect(commonBrains([entry({ sharedBrains: ['x', 'y'] }), entry({ sharedBrains: ['y'] })])).toEqual(['y']);
    expect(commonBrains([])).toEqual([]);
  });
});
