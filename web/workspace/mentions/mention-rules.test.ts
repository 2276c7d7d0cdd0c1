import { describe, expect, it } from 'vitest';

import { type ProjectFileEntry, deviceFreshnessText, fileRequest, rankFiles } from './completion-lists';
import { fuzzyScore } from './fuzzy';
import { recogniseMenu } from './recognise';
import { applySlashCommand, rankSlashCommands, slashCommandList } from './slash-commands';

const all = { devices: true, files: true, knowledge: true, slash: true };
const at = (text: string, rights = all, labels: string[] = ['Studio Mac']) => recogniseMenu(text, text.length, rights, labels);

describe('recognising the menus', () => {
  it.each([
    ['an "@" inside a word', 'mail a@b', null],
    ['an "@" inside a fence', '```\n@src', null],
    ['an "@" inside inline code', 'see `@src', null],
    ['"#" inside code', '```js\n#x', null],
    ['a bare "@"', '@', 'mention'],
    ['"@@" locks', 'run on @@Stu', 'mention'],
    ['a file path', 'look at @src/main.ts', 'mention'],
    ['"#" after a space', 'use #wiki', 'knowledge'],
    ['"/" at the start', '/re', 'slash'],
    ['"/" inside a path', 'a/b', null],
    ['"/" after a fence closes', '```\ncode\n```\n/pl', 'slash'],
  ])('%s', (_name, text, kind) => {
    expect(at(text)?.kind ?? null).toBe(kind);
  });

  it('keeps a device query with a space only while some label holds it', () => {
    expect(at('@Studio M')).toMatchObject({ kind: 'mention', mention: { query: 'Studio M', start: 0 } });
    expect(at('@Studio X', { ...all, files: false })).toBeNull();
  });

  it('refuses file queries that climb out or look like addresses', () => {
    const files = { devices: false, files: true, knowledge: false, slash: false };
    expect(at('@../secret', files)).toBeNull();
    expect(at('@https://x', files)).toBeNull();
    expect(at('@docs/', files)).toMatchObject({ mention: { query: 'docs/', mode: 'preferred' } });
  });

  it('marks "@@" as locked and not file-eligible', () => {
    expect(at('@@Stu')).toMatchObject({ mention: { mode: 'locked', start: 0 }, fileEligible: false });
  });
});

describe('the file list', () => {
  const entry = (path: string, directory = false): ProjectFileEntry => ({ name: path.split('/').pop()!, path, directory, bytes: 1 });

  it('never lists secret files or anything under a hidden folder', () => {
    const entries = [
      entry('.env.local'),
      entry('config/server.pem'),
      entry('node_modules/lib/index.js'),
      entry('.git/config'),
      entry('src/env.ts'),
      entry('src', true),
    ];
    for (const query of ['', 'env', 'e']) {
      const paths = rankFiles(entries, query).map((item) => item.path);
      expect(paths).not.toContain('.env.local');
      expect(paths).not.toContain('config/server.pem');
      expect(paths.some((path) => path.includes('node_modules') || path.startsWith('.git'))).toBe(false);
    }
  });

  it('puts files before folders without a query, and needs a far better score for a folder with one', () => {
    expect(rankFiles([entry('b', true), entry('z.md'), entry('a.md')], '').map((item) => item.path)).toEqual(['a.md', 'z.md', 'b']);
    expect(rankFiles([entry('docs', true), entry('docs.md')], 'docs').map((item) => item.path)).toEqual(['docs.md', 'docs']);
  });

  it.each([
    ['a folder query', 'src/', { path: 'src', search: '' }],
    ['a search in a folder', 'src/ma', { path: 'src', search: 'ma' }],
    ['backslashes and a leading slash', '\\src\\lib\\x', { path: 'src/lib', search: 'x' }],
    ['an unsafe folder', '.git/x', { path: '', search: 'x' }],
    ['a 150-character query', 'q'.repeat(150), { path: '', search: 'q'.repeat(100) }],
  ])('%s', (_name, query, expected) => {
    expect(fileRequest(query)).toEqual(expected);
  });
});

describe('fuzzy scores', () => {
  it.each([
    ['equal', 'main', 'main', 0],
    ['prefix', 'ma', 'main', 10.02],
    ['word start', 'ts', 'main.ts', 21.07],
    ['substring', 'ai', 'main', 40.14],
    ['subsequence', 'mn', 'main', 81.04],
    ['no match', 'zz', 'main', null],
  ])('%s', (_name, query, candidate, score) => {
    const result = fuzzyScore(query, candidate);
    if (score === null) expect(result).toBeNull();
    else expect(result).toBeCloseTo(score, 5);
  });
});

describe('slash commands', () => {
  const templates = Array.from({ length: 10 }, (_, index) => ({ id: `t${index}`, title: `report ${index}`, text: `line\nresult ${index}` }));
  const list = slashCommandList({ workbenchAvailable: true, canClearTarget: true }, templates);

  it('ranks "/review" first for "re" and shows at most 8', () => {
    const ranked = rankSlashCommands(list, 're');
    expect(ranked[0]!.command).toBe('/review');
    expect(ranked).toHaveLength(8);
  });

  it('offers /clear only with a target and no selection, topology only with the workbench', () => {
    const bare = slashCommandList({ workbenchAvailable: false, canClearTarget: false }, []).map((command) => command.command);
    expect(bare).toEqual(['/plan', '/review', '/doc', '/templates']);
  });

  it('makes a template command from its first non-blank line', () => {
    const [template] = slashCommandList({ workbenchAvailable: false, canClearTarget: false }, [{ id: 'a', title: 'T', text: '\n  first line  \nmore' }]).slice(-1);
    expect(template).toMatchObject({ id: 'template:a', command: '/T', detail: 'first line', group: 'template' });
  });

  it.each([
    ['"/clear" between two words leaves one space', 'foo /clear bar', 4, 10, 'clear-target', 'foo bar', 4],
    ['"/clear" at the end', 'foo /clear', 4, 10, 'clear-target', 'foo', 4],
    ['an insert before a space keeps that space', '/plan tail', 0, 5, 'plan', `${list[0]!.insertText} tail`, list[0]!.insertText!.length],
    ['an insert before a word gets a space', '/planx', 0, 5, 'plan', `${list[0]!.insertText} x`, list[0]!.insertText!.length + 1],
  ])('%s', (_name, text, start, end, id, expected, cursor) => {
    const command = list.find((entry) => entry.id === id)!;
    expect(applySlashCommand(text, { start, end, query: text.slice(start + 1, end) }, command)).toEqual({ text: expected, cursor });
  });
});

describe('the warning under a device', () => {
  it.each([
    ['fresh and healthy reports', { loadFresh: true, queueFresh: true, health: '' }, ''],
    ['a queue health problem wins', { loadFresh: false, queueFresh: true, health: '等待队列可能停滞' }, '等待队列可能停滞'],
    ['a fresh load without a current queue', { loadFresh: true, queueFresh: false, health: '' }, '队列信息未提供或待更新'],
    ['no current load', { loadFresh: false, queueFresh: true, health: '' }, '负载等待更新'],
    ['nothing current', { loadFresh: false, queueFresh: false, health: '' }, '负载等待更新'],
  ])('%s', (_name, presence, text) => {
    expect(deviceFreshnessText({ summary: '', ...presence })).toBe(text);
  });
});
