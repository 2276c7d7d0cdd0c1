// The entries the workspace gives its palette: its actions, then the drafts with content, then
// the conversations.
import { t } from '../../shell/messages';
import { type ConversationDraft, NEW_DRAFT_KEY, draftHasContent } from '../drafts/draft-model';
import type { ConversationItem } from '../records/conversation-items';
import { conversationItemStateText } from '../records/conversation-status';
import { shortcutLabel } from '../view/shortcut-label';
import type { PaletteActionID, PaletteEntry } from './palette-results';

export interface PaletteActionHandlers {
  newConversation: () => void;
  searchConversations: () => void;
  focusComposer: () => void;
  attention: () => void;
  models: () => void;
  knowledge: () => void;
  queue: () => void;
  diagnostics: () => void;
  trash: () => void;
  shortcuts: () => void;
  templates: () => void;
  exportConversation: () => void;
  projectChanges: () => void;
  findCurrent: () => void;
  openConversation: (item: ConversationItem, how?: { shown?: () => void }) => void;
}

export interface PaletteEntriesInput {
  canWrite: boolean;
  selected: ConversationItem | undefined;
  hasProject: boolean;
  items: readonly ConversationItem[];
  drafts: Readonly<Record<string, ConversationDraft>>;
  handlers: PaletteActionHandlers;
}

const DETAIL_LENGTH = 100;

function draftDetail(draft: ConversationDraft): string {
  const text = draft.text.trim() !== '' ? draft.text : draft.quote?.text.trim() ? draft.quote.text : '';
  return text ? Array.from(text).slice(0, DETAIL_LENGTH).join('') : t('附件草稿');
}

export function workspacePaletteEntries({ canWrite, selected, hasProject, items, drafts, handlers }: PaletteEntriesInput): PaletteEntry[] {
  const h = handlers;
  const action = (id: PaletteActionID, label: string, run: () => void, disabled = false, shortcut?: string): PaletteEntry => ({
    kind: 'action',
    id,
    label: t(label),
    disabled,
    run,
    ...(shortcut ? { shortcut } : {}),
  });
  const entries: PaletteEntry[] = [
    action('new-conversation', '新会话', h.newConversation, false, shortcutLabel('Shift + N')),
    action('search-conversations', '搜索会话', h.searchConversations, false, shortcutLabel('Shift + F')),
    action('focus-composer', '聚焦输入框', h.focusComposer, !canWrite, shortcutLabel('Shift + L')),
    action('attention', '待办中心', h.attention),
    action('models', '设备与模型', h.models),
    action('knowledge', '技能与记忆', h.knowledge),
    action('queue', '本机执行队列', h.queue),
    action('diagnostics', '连接诊断', h.diagnostics),
    action('trash', '回收站', h.trash),
    action('shortcuts', '键盘与输入', h.shortcuts),
    action('templates', '提示词模板', h.templates, !canWrite),
    action('export-conversation', '导出会话', h.exportConversation, !selected),
    action('project-changes', '查看项目改动', h.projectChanges, !hasProject),
    action('find-current', '在当前会话中查找', h.findCurrent, !selected, shortcutLabel('F')),
  ];
  const newDraft = drafts[NEW_DRAFT_KEY];
  if (newDraft && draftHasContent(newDraft)) {
    entries.push({ kind: 'draft', id: NEW_DRAFT_KEY, label: t('新会话'), detail: draftDetail(newDraft), disabled: false, run: h.newConversation });
  }
  for (const item of items) {
    const draft = drafts[item.key];
    if (!draft || !draftHasContent(draft)) continue;
    // The composer of the conversation opened takes the focus once it is there.
    const run = () => h.openConversation(item, { shown: h.focusComposer });
    entries.push({ kind: 'draft', id: item.key, label: item.title || t('新会话'), detail: draftDetail(draft), disabled: false, run });
  }
  for (const item of items) {
    entries.push({
      kind: 'conversation',
      id: item.key,
      label: item.title,
      detail: conversationItemStateText(item),
      disabled: false,
      run: () => h.openConversation(item),
    });
  }
  return entries;
}
