import { describe, expect, it } from 'vitest';

import { changeBadge, changeFileActions, diffAreaFor, diffQuoteText, groupChanges, splitDiffHunks, type ProjectChangeFile } from './change-rules';

const file = (index: string, worktree: string, extra: Partial<ProjectChangeFile> = {}): ProjectChangeFile => ({ path: 'src/a.ts', index, worktree, ...extra });

describe('project change rules', () => {
  it.each([
    ['renamed and edited', file('R', 'M'), 'both', '暂存+未暂存', 'RM'],
    ['staged only', file('A', ' '), 'staged', '已暂存', 'A'],
    ['working only', file(' ', 'M'), 'working', '未暂存', 'M'],
    ['untracked', file('?', '?', { untracked: true }), 'untracked', '未跟踪', '??'],
    ['conflicted', file('U', 'U', { conflict: true }), 'conflict', '冲突', 'UU'],
  ])('a %s file has the badge %s', (_case, change, tone, label, code) => {
    expect(changeBadge(change)).toEqual({ tone, label, code });
  });

  it('puts a file with both kinds of change in both lists and shows its staged diff under the staged filter', () => {
    const both = file('R', 'M');
    const groups = groupChanges([both, file(' ', 'M'), file('A', ' ')]);
    expect(groups.counts).toEqual({ all: 3, working: 2, staged: 2 });
    expect(groups.working).toContain(both);
    expect(groups.staged).toContain(both);
    expect(diffAreaFor(both, 'working', 'staged')).toBe('staged');
    expect(diffAreaFor(both, 'working', 'all')).toBe('working');
    expect(diffAreaFor(file('A', ' '), 'working', 'all')).toBe('staged');
    expect(diffAreaFor(null, 'staged', 'staged')).toBe('working');
  });

  it.each([
    ['deleted in the working tree', file(' ', 'D'), { state: 'ready' }, false],
    ['deleted and staged', file('D', ' '), { state: 'ready' }, false],
    ['a sensitive diff', file(' ', 'M'), { state: 'sensitive' }, false],
    ['a link', file(' ', 'M'), { state: 'restricted' }, false],
    ['an edited file', file(' ', 'M'), { state: 'ready' }, true],
  ])('%s can be previewed and revealed: %s', (_case, change, diff, allowed) => {
    expect(changeFileActions(change, diff)).toEqual({ canPreview: allowed, canReveal: allowed });
  });

  it('drops the lines before the first hunk and counts additions and deletions of 20 hunks', () => {
    const hunks = Array.from({ length: 20 }, (_, index) => `@@ -${index},2 +${index},2 @@\n-old ${index}\n+new ${index}\n same`).join('\n');
    const split = splitDiffHunks(`diff --git a/x b/x\r\n--- a/x\r\n+++ b/x\r\n${hunks}`);
    expect(split).toHaveLength(20);
    expect(split[0]).toMatchObject({ id: 'hunk-0', header: '@@ -0,2 +0,2 @@', additions: 1, deletions: 1, lines: ['-old 0', '+new 0', ' same'] });
    expect(split[19]!.raw).toBe('@@ -19,2 +19,2 @@\n-old 19\n+new 19\n same');
  });

  it('quotes a long selection cut to fit, ending in a line break and an ellipsis', () => {
    const selection = 'x'.repeat(5000).slice(0, 3600);
    const quote = diffQuoteText({ path: 'src/a.ts', area: 'working', snippet: selection });
    const head = 'src/a.ts · 未暂存';
    expect(quote.startsWith(`${head}\n\`\`\`diff\n`)).toBe(true);
    expect(quote.endsWith('\n…\n```')).toBe(true);
    expect(quote.length).toBeLessThanOrEqual(3600 + 20);
    expect(diffQuoteText({ path: 'a', header: ' @@ -1 +1 @@ ', snippet: '  ' })).toBe('a · @@ -1 +1 @@');
  });
});
