// The draft a capture starts from: name, summary, category and a body that ends with where the
// text came from, so a later reader can trace it back to the conversation.
import type { KnowledgeCaptureSource, KnowledgeKind } from '../../../records/knowledge';
import { t } from '../../../shell/messages';
import { defaultKnowledgeCategory, knowledgeLimits } from '../category-paths';
import { cutWithEllipsis, normaliseLineBreaks, plainExcerpt, singleLine } from './capture-text';

export interface CaptureDraft {
  kind: KnowledgeKind;
  name: string;
  description: string;
  category: string;
  projectID: string | null;
  body: string;
  sourceLabel: string;
}

const MIN_EXCERPT_CHARS = 200;

function provenanceSection(kind: KnowledgeKind, source: KnowledgeCaptureSource, now: Date): string {
  const item = (text: string) => `- ${text}`;
  const items = [item(t('来源会话：{{title}}', { title: source.conversationTitle?.trim() || t('未命名会话') }))];
  if (source.conversationID) items.push(item(t('会话标识：{{id}}', { id: source.conversationID })));
  if (source.originLabel) items.push(item(t('来源位置：{{label}}', { label: source.originLabel })));
  if (source.noteID) items.push(item(t('确认条目：{{id}}', { id: source.noteID })));
  if (source.sourceRevision) items.push(item(t('来源版本：{{revision}}', { revision: source.sourceRevision.slice(0, 12) })));
  items.push(item(t('沉淀时间：{{time}}', { time: now.toISOString() })));
  let section = `## ${t('来源追溯')}\n\n${items.join('\n')}`;
  if (source.sourceQuote) {
    section += `\n\n${normaliseLineBreaks(source.sourceQuote)
      .split('\n')
      .map((line) => `> ${line}`)
      .join('\n')}`;
  }
  const closing =
    kind === 'skill'
      ? t('由本机创建者人工审校保存为 Skill 模板草稿；默认本机私有，登记、分享与读取均不执行脚本。')
      : t('由本机创建者人工审校保存为项目 Wiki 参考；默认本机私有，不覆盖当前任务要求与权限。');
  return `${section}\n\n${closing}`;
}

function draftName(source: KnowledgeCaptureSource): string {
  const title = source.conversationTitle?.trim() ?? '';
  const origin = source.originLabel?.trim() ?? '';
  const text =
    title && origin && title !== origin
      ? `${title} · ${origin}`
      : title || origin || plainExcerpt(source.excerpt, 60) || t('会话经验');
  return singleLine(text, 120);
}

export function captureDraft(kind: KnowledgeKind, source: KnowledgeCaptureSource, now: Date = new Date()): CaptureDraft {
  const name = draftName(source);
  const title = source.conversationTitle?.trim() ?? '';
  const summary = plainExcerpt(source.excerpt, 180);
  const description = singleLine(
    kind === 'skill'
      ? summary
        ? t('基于会话经验整理的复用步骤：{{summary}}', { summary })
        : t('基于会话「{{title}}」整理的 Skill 模板草稿。', { title: title || name })
      : summary || t('来自会话「{{title}}」的整理记录。', { title: title || name }),
    600,
  );
  const category = defaultKnowledgeCategory(kind, source.projectName, source.noteKind);
  const provenance = provenanceSection(kind, source, now);
  const excerpt = normaliseLineBreaks(source.excerpt).replace(/\u0000/g, '').trim();
  const limit = knowledgeLimits.bodyChars;

  let body: string;
  if (kind === 'skill') {
    // The excerpt is the line after the head's closing empty line.
    const head = `${[`# ${name}`, '', `## ${t('适用场景')}`, '', description, '', `## ${t('执行步骤与参考摘录')}`, ''].join('\n')}\n`;
    const tail = [
      '',
      '',
      `## ${t('检查清单')}`,
      '',
      `- ${t('先核对当前任务要求与已确认约束，避免直接套用过期前提。')}`,
      `- ${t('如需运行命令或脚本，请先人工审校内容并沿用当前任务审批模式。')}`,
      '',
      provenance,
    ].join('\n');
    const room = Math.max(MIN_EXCERPT_CHARS, limit - head.length - tail.length);
    body = head + (excerpt ? cutWithEllipsis(excerpt, room) : t('请在此补充可复用的操作步骤与注意事项。')) + tail;
  } else {
    const tail = `\n\n${provenance}`;
    const room = Math.max(MIN_EXCERPT_CHARS, limit - tail.length);
    body = (excerpt ? cutWithEllipsis(excerpt, room) : t('请补充需要长期保留的项目背景、决定或规范。')) + tail;
  }

  return {
    kind,
    name,
    description,
    category,
    projectID: source.projectID ?? null,
    body: body.slice(0, limit),
    sourceLabel: source.originLabel ? [title, source.originLabel].filter(Boolean).join(' · ') : title,
  };
}
