// The slash commands: built-in texts and actions, then the user's prompt templates; their ranking
// and what choosing one does to the text.
import { t } from '../../shell/messages';
import type { MentionToken } from './recognise';

export type SlashAction = 'topology' | 'diff' | 'templates' | 'clear-target';

export interface SlashCommand {
  id: string;
  command: string;
  label: string;
  detail: string;
  group: 'builtin' | 'template';
  keywords: string;
  insertText?: string;
  action?: SlashAction;
}

export interface PromptTemplateRecord {
  id: string;
  revision?: string;
  title: string;
  text: string;
}

export const SLASH_ENTRY_LIMIT = 8;

export const BUILTIN_TEXTS = {
  plan: '请根据当前目标和已有资料制定实施计划，说明需要确认的约束、具体步骤和验收方式。遇到信息缺口时明确列出，不要假设已经完成。',
  review: '请审查当前改动，优先检查功能错误、回归风险和缺失的验证。说明具体位置、影响及建议；没有发现问题时也请明确说明检查范围。',
  doc: '请根据我提供的材料整理一份简洁清楚的文档，先列出结构，并标注还需要我补充的信息。',
} as const;

export interface SlashContext {
  workbenchAvailable: boolean;
  /** No conversation is selected and the draft names a target device. */
  canClearTarget: boolean;
}

export function slashCommandList(context: SlashContext, templates: readonly PromptTemplateRecord[]): SlashCommand[] {
  const builtin = (id: string, command: string, label: string, detail: string, keywords: string, effect: Pick<SlashCommand, 'insertText' | 'action'>): SlashCommand => ({
    id,
    command,
    label: t(label),
    detail: t(detail),
    group: 'builtin',
    keywords,
    ...(effect.insertText !== undefined ? { insertText: t(effect.insertText) } : {}),
    ...(effect.action ? { action: effect.action } : {}),
  });
  const list: SlashCommand[] = [
    builtin('plan', '/plan', '制定实施计划', '结构化拆分目标、约束与验收步骤', 'plan roadmap steps', { insertText: BUILTIN_TEXTS.plan }),
    builtin('review', '/review', '检查当前改动', '审查代码与改动风险并给出验证建议', 'review code audit', { insertText: BUILTIN_TEXTS.review }),
    builtin('doc', '/doc', '整理一份文档', '将现有材料整理为清晰文档', 'doc document summary', { insertText: BUILTIN_TEXTS.doc }),
  ];
  if (context.workbenchAvailable) {
    list.push(builtin('topology', '/topology', '打开多设备拓扑检视', '查看多设备拓扑与轨迹', 'topology graph mesh trail', { action: 'topology' }));
    list.push(builtin('diff', '/diff', '打开工作区改动检视', '查看项目改动', 'diff changes git artifacts', { action: 'diff' }));
  }
  list.push(builtin('templates', '/templates', '打开提示词模板库', '提示词模板', 'templates library prompts', { action: 'templates' }));
  if (context.canClearTarget) list.push(builtin('clear-target', '/clear', '清空目标设备路由', '自动调度', 'clear reset target route', { action: 'clear-target' }));
  for (const template of templates) {
    const firstLine = template.text.split('\n').find((line) => line.trim() !== '')?.trim() ?? '';
    list.push({
      id: `template:${template.id}`,
      command: `/${template.title}`,
      label: template.title,
      detail: Array.from(firstLine).slice(0, 72).join(''),
      group: 'template',
      keywords: Array.from(template.text).slice(0, 120).join(''),
      insertText: template.text,
    });
  }
  return list;
}

function fold(text: string): string {
  return text.normalize('NFKC').toLowerCase();
}

export function rankSlashCommands(list: readonly SlashCommand[], query: string): SlashCommand[] {
  const q = fold(query.trim());
  if (q === '') return list.slice(0, SLASH_ENTRY_LIMIT);
  const ranked: { command: SlashCommand; rank: number; index: number }[] = [];
  list.forEach((command, index) => {
    const name = fold(command.command);
    const label = fold(command.label);
    let rank: number;
    if (name === `/${q}` || name.startsWith(`/${q}`)) rank = 0;
    else if (label.startsWith(q)) rank = 1;
    else if (name.includes(q) || label.includes(q)) rank = 2;
    else if (fold(command.detail).includes(q) || fold(command.keywords).includes(q)) rank = 3;
    else return;
    ranked.push({ command, rank, index });
  });
  return ranked
    .sort((a, b) => a.rank - b.rank || a.index - b.index)
    .slice(0, SLASH_ENTRY_LIMIT)
    .map(({ command }) => command);
}

/** The text and the cursor after choosing a command for the token. */
export function applySlashCommand(text: string, token: MentionToken, command: SlashCommand): { text: string; cursor: number } {
  const before = text.slice(0, token.start);
  const after = text.slice(token.end);
  if (command.insertText !== undefined) {
    const space = after !== '' && !/^\s/.test(after) ? ' ' : '';
    const head = before + command.insertText + space;
    return { text: head + after, cursor: head.length };
  }
  const trimmedBefore = before.replace(/[ \t]+$/, '');
  const trimmedAfter = after.replace(/^[ \t]+/, '');
  const joiner = trimmedBefore !== '' && trimmedAfter !== '' && !/\s$/.test(trimmedBefore) && !/^\s/.test(trimmedAfter) ? ' ' : '';
  return { text: trimmedBefore + joiner + trimmedAfter, cursor: token.start };
}
