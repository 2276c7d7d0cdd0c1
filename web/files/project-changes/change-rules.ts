// The read-only view of a project's Git changes: grouping, badges, the diff area and quoting.
import { t } from '../../shell/messages';

export interface ProjectChangeFile {
  path: string;
  index: string;
  worktree: string;
  untracked?: boolean;
  conflict?: boolean;
}

export interface ProjectChanges {
  state: 'ready' | 'not-repository' | 'too-large' | (string & {});
  branch?: string;
  files?: ProjectChangeFile[];
  truncated?: boolean;
}

export interface ProjectDiff {
  state: 'ready' | 'sensitive' | 'binary' | 'too-large' | 'restricted' | (string & {});
  kind?: 'patch' | 'file' | (string & {});
  text?: string;
}

export type DiffArea = 'working' | 'staged';
export type ChangeFilter = 'all' | DiffArea;

export const isStagedChange = (file: ProjectChangeFile) => !file.untracked && file.index !== ' ';
export const isWorkingChange = (file: ProjectChangeFile) => Boolean(file.untracked) || file.worktree !== ' ';

export function groupChanges(files: readonly ProjectChangeFile[]) {
  const working = files.filter(isWorkingChange);
  const staged = files.filter(isStagedChange);
  return { all: [...files], working, staged, counts: { all: files.length, working: working.length, staged: staged.length } };
}

export type BadgeTone = 'conflict' | 'untracked' | 'both' | 'staged' | 'working';

export function changeBadge(file: ProjectChangeFile): { tone: BadgeTone; label: string; code: string } {
  const code = `${file.index}${file.worktree}`.trim() || '?';
  if (file.conflict) return { tone: 'conflict', label: t('冲突'), code };
  if (file.untracked) return { tone: 'untracked', label: t('未跟踪'), code: '??' };
  const staged = isStagedChange(file);
  const working = isWorkingChange(file);
  if (staged && working) return { tone: 'both', label: t('暂存+未暂存'), code };
  if (staged) return { tone: 'staged', label: t('已暂存'), code };
  return { tone: 'working', label: t('未暂存'), code };
}

export function diffAreaFor(file: ProjectChangeFile | null | undefined, chosen: DiffArea, filter: ChangeFilter): DiffArea {
  if (!file) return 'working';
  if (filter === 'staged' && isStagedChange(file)) return 'staged';
  if (filter === 'working' && isWorkingChange(file)) return 'working';
  if (chosen === 'staged' && isStagedChange(file)) return 'staged';
  if (isWorkingChange(file)) return 'working';
  return 'staged';
}

export interface DiffHunk {
  id: string;
  index: number;
  header: string;
  lines: string[];
  additions: number;
  deletions: number;
  raw: string;
}

export function splitDiffHunks(patch: string): DiffHunk[] {
  const hunks: DiffHunk[] = [];
  for (const line of patch.replace(/\r\n?/g, '\n').split('\n')) {
    if (line.startsWith('@@')) {
      const index = hunks.length;
      hunks.push({ id: `hunk-${index}`, index, header: line, lines: [], additions: 0, deletions: 0, raw: '' });
      continue;
    }
    const hunk = hunks[hunks.length - 1];
    if (!hunk) continue;
    hunk.lines.push(line);
    if (line.startsWith('+') && !line.startsWith('+++')) hunk.additions += 1;
    if (line.startsWith('-') && !line.startsWith('---')) hunk.deletions += 1;
  }
  for (const hunk of hunks) hunk.raw = [hunk.header, ...hunk.lines].join('\n');
  return hunks;
}

const FENCE = '```';

export function diffQuoteText({
  path,
  area,
  header,
  snippet,
  maxLength = 3600,
}: {
  path: string;
  area?: DiffArea | null;
  header?: string;
  snippet: string;
  maxLength?: number;
}): string {
  const areaLabel = area === 'staged' ? t('已暂存') : area === 'working' ? t('未暂存') : '';
  const head = [path, areaLabel, header?.trim() ?? ''].filter((part) => part !== '').join(' · ');
  let body = snippet.replace(/\r\n?/g, '\n').trim();
  if (body === '') return head;
  const room = Math.max(200, maxLength - head.length - 16);
  if (body.length > room) body = `${body.slice(0, room).trimEnd()}\n…`;
  return `${head}\n${FENCE}diff\n${body}\n${FENCE}`;
}

export function changeFileActions(file: ProjectChangeFile | null | undefined, diff: ProjectDiff | null | undefined) {
  const forbidden =
    !file ||
    file.worktree === 'D' ||
    (file.index === 'D' && file.worktree === ' ') ||
    diff?.state === 'sensitive' ||
    diff?.state === 'restricted';
  return { canPreview: !forbidden, canReveal: !forbidden };
}

export function changesStateText(state: string): string {
  if (state === 'not-repository') return t('此目录没有 Git 仓库。');
  if (state === 'too-large') return t('改动列表过大，请使用本机 Git 工具查看。');
  return t('暂时无法读取 Git 改动，请确认 Git 已安装且目录可以访问。');
}

export function diffStateText(state: string): string {
  switch (state) {
    case 'sensitive':
      return t('此文件可能包含凭据，内容不在这里展示。');
    case 'binary':
      return t('二进制或非 UTF-8 文件，请使用本机工具查看。');
    case 'too-large':
      return t('文件或差异过大，请使用本机工具查看完整内容。');
    case 'restricted':
      return t('此路径是链接或特殊文件，请在本机检查。');
    default:
      return t('文件状态已改变，请刷新改动列表。');
  }
}
