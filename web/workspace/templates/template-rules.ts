// The rules of the prompt template library: what a valid template is, the texts of the service's
// refusals, searching, and keeping the list in the service's order with a saved one in front.
import type { PromptTemplateRecord } from '../mentions/slash-commands';
import { ownValue } from '../../shell/own-key';

export const TEMPLATE_LIMIT = 100;
export const TITLE_LIMIT = 80;
export const TEXT_LIMIT = 12_000;

const TITLE_CONTROL = /[\u0000-\u001f\u007f-\u009f\u2028\u2029]/;

export function isValidTemplate(value: unknown): boolean {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const keys = Object.keys(value).sort();
  if (keys.length !== 2 || keys[0] !== 'text' || keys[1] !== 'title') return false;
  const { title, text } = value as { title: unknown; text: unknown };
  if (typeof title !== 'string' || typeof text !== 'string') return false;
  const trimmed = title.trim();
  if (trimmed.length < 1 || trimmed.length > TITLE_LIMIT || TITLE_CONTROL.test(trimmed)) return false;
  return text.trim() !== '' && text.length <= TEXT_LIMIT && !text.includes('\0');
}

export function isValidTemplateText(text: string): boolean {
  return text.trim() !== '' && text.length <= TEXT_LIMIT && !text.includes('\0');
}

const ERROR_TEXTS: Readonly<Record<string, string>> = {
  prompt_template_invalid: '模板名称需为 1–80 个字符，正文需为 1–12000 个字符。',
  prompt_template_missing: '模板已被删除或当前账号无法访问，请刷新列表。',
  prompt_template_conflict: '模板已在其他窗口修改。当前操作未覆盖它，你的编辑仍保留。',
  prompt_template_limit: '最多保存 100 个提示词模板，请先删除不再使用的模板。',
};

export const TEMPLATE_FALLBACK_TEXT = '模板操作未完成，请重试；未保存的编辑仍保留。';

/** The text for a failed template operation; the service's code is the error's message. */
export function templateErrorText(error: unknown): string {
  const code = error instanceof Error ? error.message : '';
  return ownValue(ERROR_TEXTS, code) ?? TEMPLATE_FALLBACK_TEXT;
}

export function errorCode(error: unknown): string {
  return error instanceof Error ? error.message : '';
}

export function filterTemplates(templates: readonly PromptTemplateRecord[], query: string, locale?: string): PromptTemplateRecord[] {
  const needle = query.trim().toLocaleLowerCase(locale);
  if (needle === '') return [...templates];
  return templates.filter((template) => template.title.toLocaleLowerCase(locale).includes(needle) || template.text.toLocaleLowerCase(locale).includes(needle));
}

/** The list with the saved template in front, replacing its older copy. */
export function withSaved(templates: readonly PromptTemplateRecord[], saved: PromptTemplateRecord): PromptTemplateRecord[] {
  return [saved, ...templates.filter((template) => template.id !== saved.id)];
}

export const TEMPLATE_EXAMPLES: ReadonlyArray<{ title: string; text: string }> = [
  {
    title: '制定实施计划',
    text: '请根据当前目标和已有资料制定实施计划，说明需要确认的约束、具体步骤和验收方式。遇到信息缺口时明确列出，不要假设已经完成。',
  },
  {
    title: '审查当前改动',
    text: '请审查当前改动，优先检查功能错误、回归风险和缺失的验证。说明具体位置、影响及建议；没有发现问题时也请明确说明检查范围。',
  },
  { title: '整理研究结论', text: '请整理当前问题的主要结论、依据与尚不确定的部分，注明资料来源，最后列出可执行的下一步。' },
];
