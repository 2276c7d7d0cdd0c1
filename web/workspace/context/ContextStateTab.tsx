// The goal and the confirmed notes of a workflow's collaboration context, with the source texts
// the notes rest on, their change history and the linked project memories.
import { useState } from 'react';

import { t } from '../../shell/messages';
import type { KnowledgeCaptureSource, KnowledgeCategoryRules, KnowledgeKind } from '../mounts/mount-props';
import {
  type ContextNote,
  type ContextState,
  type LinkedMemory,
  type NoteHistoryEntry,
  type SourcePage,
  noteHistoryHasMore,
  shortRevision,
} from './context-records';
import { type MemoryDraft, MemoryEditor } from './MemoryEditor';
import { type NoteDraft, NoteEditor } from './NoteEditor';

export const GOAL_PREVIEW_LIMIT = 300;
const GOAL_QUOTE_LIMIT = 200;

export interface ContextStateTabProps {
  state: ContextState | null;
  memories: readonly LinkedMemory[];
  /** The goal when the context has none: the conversation's description. */
  fallbackGoal: string;
  disabled: boolean;
  /** Present for the owner when knowledge can be captured; called with a kind and a source. */
  capture: ((kind: KnowledgeKind, source: Partial<KnowledgeCaptureSource>) => void) | undefined;
  saveNote: (note: NoteDraft) => Promise<boolean>;
  withdrawNote: (note: ContextNote) => void;
  withdrawMemory: (memory: LinkedMemory) => void;
  source: SourcePage | null;
  readSource: (source: { id: string; revision: string }, offset: number) => void;
  closeSource: () => void;
  history: NoteHistoryEntry[] | null;
  loadHistory: (offset: number) => void;
  formatTime: (time: string) => string;
  /** For the owner, where the knowledge library's category rules are at hand: saving a user note as a project memory. */
  memory?: { rules: KnowledgeCategoryRules; projectName: string | null; save: (draft: MemoryDraft) => Promise<boolean> };
}

function memoryStatusText(status: string): string {
  if (status === 'withdrawn') return t('已撤回');
  if (status === 'changed') return t('内容已变更，请核对');
  return t('有效');
}

function historyStatusText(entry: NoteHistoryEntry): string {
  if (entry.withdrawn) return t('已撤回');
  if (entry.supersededBy) return t('已被替代');
  return t('有效');
}

const authorityText = (authority: string) => (authority === 'user' ? t('用户已确认') : t('模型推断'));
const kindText = (kind: string) => (kind === 'decision' ? t('决定') : t('约束'));

export function ContextStateTab(props: ContextStateTabProps) {
  const { state, disabled, capture } = props;
  const [editing, setEditing] = useState<NoteDraft | null>(null);
  const [memoryNote, setMemoryNote] = useState<ContextNote | null>(null);
  const memory = props.memory;
  const goal = state?.goal.content || props.fallbackGoal;
  const criteria = state?.criteria?.content ?? '';
  const captureGoal = (kind: KnowledgeKind) =>
    capture?.(kind, {
      originLabel: '当前目标',
      noteKind: 'goal',
      sourceRevision: state?.goal.revision,
      excerpt: [goal, criteria].filter(Boolean).join('\n\n'),
    });

  return (
    <section className="context-state">
      <h4>{t('当前目标')}</h4>
      <p className="context-goal">{goal.length > GOAL_PREVIEW_LIMIT ? `${goal.slice(0, GOAL_PREVIEW_LIMIT)}…` : goal}</p>
      {goal.length > GOAL_PREVIEW_LIMIT ? (
        <details>
          <summary>{t('展开完整目标')}</summary>
          <div className="context-full-goal">{goal}</div>
        </details>
      ) : null}
      {criteria ? <p className="context-criteria">{criteria}</p> : null}
      <p className="context-hint">{t('当前要求优先于历史与知识参考。修改条目会用于后续读取和执行，已发给模型的内容无法收回。')}</p>
      {capture ? (
        <div className="context-actions">
          <button className="button compact" type="button" disabled={disabled} onClick={() => captureGoal('memory')}>
            {t('存为项目 Wiki')}
          </button>
          <button className="button compact" type="button" disabled={disabled} onClick={() => captureGoal('skill')}>
            {t('沉淀为 Skill 模板草稿')}
          </button>
        </div>
      ) : null}

      {state ? (
        <>
          <div className="context-section-head">
            <h4>{t('会话约束与决定')}</h4>
            <button className="button compact"
              type="button"
              disabled={disabled}
              onClick={() =>
                setEditing({
                  kind: 'constraint',
                  text: '',
                  source: { id: state.goal.id, revision: state.goal.revision, quote: state.goal.content.slice(0, GOAL_QUOTE_LIMIT) },
                })
              }
            >
              {t('添加确认条目')}
            </button>
          </div>
          {state.notes.length === 0 ? <p className="context-hint">{t('尚无确认或推断条目。可以从当前要求中引用原文，明确保留约束和决定。')}</p> : null}
          <ul className="context-notes">
            {state.notes.map((note) => (
              <li key={note.id} className="context-note">
                <span className="context-pill">{kindText(note.kind)}</span> <span className="context-pill">{authorityText(note.authority)}</span>
                <p>{note.text}</p>
                <blockquote>{note.source.quote}</blockquote>
                <p className="context-meta">{t('来源版本：{{revision}}', { revision: shortRevision(note.source.revision) })}</p>
                <div className="context-actions">
                  <button className="button compact" type="button" disabled={disabled} onClick={() => props.readSource(note.source, 0)}>
                    {t('查看原文')}
                  </button>
                  <button className="button compact"
                    type="button"
                    disabled={disabled}
                    onClick={() =>
                      setEditing({ supersedes: note.id, kind: note.kind === 'decision' ? 'decision' : 'constraint', text: note.text, source: { ...note.source } })
                    }
                  >
                    {note.authority === 'user' ? t('修正条目') : t('确认或修正')}
                  </button>
                  <button className="button compact" type="button" disabled={disabled} onClick={() => props.withdrawNote(note)}>
                    {t('使条目失效')}
                  </button>
                  {memory && note.authority === 'user' ? (
                    <button className="button compact" type="button" disabled={disabled || memory.projectName === null} onClick={() => setMemoryNote(note)}>
                      {t('存为项目 Wiki')}
                    </button>
                  ) : null}
                  {capture && note.authority === 'user' ? (
                    <button className="button compact"
                      type="button"
                      disabled={disabled}
                      onClick={() =>
                        capture('skill', {
                          originLabel: note.kind === 'decision' ? '会话决定' : '会话约束',
                          noteKind: note.kind,
                          noteID: note.id,
                          sourceRevision: note.source.revision,
                          sourceQuote: note.source.quote,
                          excerpt: note.text,
                        })
                      }
                    >
                      {t('沉淀为 Skill 模板草稿')}
                    </button>
                  ) : null}
                </div>
              </li>
            ))}
          </ul>
          {memory && memory.projectName === null && state.notes.length > 0 ? (
            <p className="context-hint">{t('此会话没有关联项目，不能保存为项目记忆。')}</p>
          ) : null}
          {memory && memory.projectName !== null && memoryNote ? (
            <MemoryEditor
              key={memoryNote.id}
              note={memoryNote}
              projectName={memory.projectName}
              memories={props.memories}
              rules={memory.rules}
              disabled={disabled}
              cancel={() => setMemoryNote(null)}
              save={(draft) => {
                void memory.save(draft).then((saved) => {
                  if (saved) setMemoryNote(null);
                });
              }}
            />
          ) : null}
          {editing ? (
            <NoteEditor
              key={editing.supersedes ?? 'new'}
              initial={editing}
              disabled={disabled}
              cancel={() => setEditing(null)}
              save={(note) => {
                void props.saveNote(note).then((saved) => {
                  if (saved) setEditing(null);
                });
              }}
            />
          ) : null}
          <button className="button compact" type="button" disabled={disabled} onClick={() => props.loadHistory(0)}>
            {t('查看条目变更记录')}
          </button>
          {props.history ? (
            <section className="context-history" aria-label={t('条目变更记录')}>
              <h4>{t('条目变更记录')}</h4>
              <ul>
                {props.history.map((entry) => (
                  <li key={entry.id}>
                    <p>{entry.text}</p>
                    <p className="context-meta">{`${authorityText(entry.authority)} · ${historyStatusText(entry)} · ${props.formatTime(entry.createdAt)}`}</p>
                    {entry.source?.quote ? <blockquote>{entry.source.quote}</blockquote> : null}
                  </li>
                ))}
              </ul>
              {noteHistoryHasMore(props.history.length) ? (
                <button className="button compact" type="button" disabled={disabled} onClick={() => props.loadHistory(props.history!.length)}>
                  {t('加载更多')}
                </button>
              ) : null}
            </section>
          ) : null}
        </>
      ) : (
        <p className="context-hint">{t('此会话没有协作上下文档案；可查看本机执行记录。')}</p>
      )}

      {props.memories.length > 0 ? (
        <section className="context-memories">
          <h4>{t('关联项目记忆')}</h4>
          <ul>
            {props.memories.map((memory) => (
              <li key={memory.id}>
                <strong>{memory.name}</strong> <span>{memory.provenance?.text}</span> <span>{memoryStatusText(memory.status)}</span>{' '}
                <span title={memory.revision}>{shortRevision(memory.revision)}</span>
                {memory.status !== 'withdrawn' ? (
                  <button className="button compact" type="button" disabled={disabled} onClick={() => props.withdrawMemory(memory)}>
                    {t('撤回项目记忆')}
                  </button>
                ) : null}
              </li>
            ))}
          </ul>
          <p className="context-hint">{t('撤回后不再供后续知识读取；旧版本与已经读取的会话记录仍保留。会话条目和项目记忆分别管理。')}</p>
        </section>
      ) : null}

      {props.source ? (
        <section className="context-source" aria-label={t('来源原文')}>
          <h4>
            {t('来源原文')} <span className="context-meta">{shortRevision(props.source.revision)}</span>
          </h4>
          <pre>{props.source.content}</pre>
          <div className="context-actions">
            {props.source.nextOffset !== null ? (
              <button className="button compact" type="button" disabled={disabled} onClick={() => props.readSource(props.source!, props.source!.nextOffset!)}>
                {t('读取下一页')}
              </button>
            ) : null}
            <button className="button compact" type="button" onClick={props.closeSource}>
              {t('收起原文')}
            </button>
          </div>
        </section>
      ) : null}
    </section>
  );
}
