// Saves a confirmed note of the conversation as a memory of its project (a new one, or a new
// revision of one it already has), under a category path the knowledge library accepts.
import { useState } from 'react';

import { t } from '../../shell/messages';
import type { KnowledgeCategoryRules } from '../mounts/mount-props';
import type { ContextNote, LinkedMemory } from './context-records';

export const MEMORY_NAME_LIMIT = 120;
export const MEMORY_DESCRIPTION_LIMIT = 600;
export const MEMORY_CATEGORY_LIMIT = 240;
const NAME_PROPOSAL = 80;
const DESCRIPTION_PROPOSAL = 240;

export interface MemoryDraft {
  noteID: string;
  name: string;
  description: string;
  category: string;
  /** The memory to update; absent for a new one. */
  memory?: { id: string; revision: string };
}

export interface MemoryEditorProps {
  note: ContextNote;
  projectName: string;
  memories: readonly LinkedMemory[];
  rules: KnowledgeCategoryRules;
  disabled: boolean;
  save: (draft: MemoryDraft) => void;
  cancel: () => void;
}

export function MemoryEditor({ note, projectName, memories, rules, disabled, save, cancel }: MemoryEditorProps) {
  const [name, setName] = useState(() => note.text.slice(0, NAME_PROPOSAL));
  const [description, setDescription] = useState(() => note.text.slice(0, DESCRIPTION_PROPOSAL));
  const [category, setCategory] = useState(() => rules.defaultKnowledgeCategory('memory', projectName, note.kind));
  const [target, setTarget] = useState('');
  const open = memories.filter((memory) => memory.status !== 'withdrawn');
  const chosen = open.find((memory) => memory.id === target);
  const path = category.trim();
  const badPath = path !== '' && !rules.isKnowledgeCategoryPath(path);
  const ready = name.trim() !== '' && path !== '' && !badPath;
  return (
    <form
      className="context-memory-editor"
      aria-label={t('存为项目 Wiki')}
      onSubmit={(event) => {
        event.preventDefault();
        if (!ready || disabled) return;
        save({
          noteID: note.id,
          name: name.trim(),
          description: description.trim(),
          category: path,
          ...(chosen ? { memory: { id: chosen.id, revision: chosen.revision } } : {}),
        });
      }}
    >
      <h4>{t('存为项目 Wiki')}</h4>
      <p className="context-hint">{t('保留来源与确认记录，仅存入当前项目且默认本机私有。分享仍由知识库中的分享设置控制。')}</p>
      <label>
        {t('名称')}
        <input value={name} maxLength={MEMORY_NAME_LIMIT} required disabled={disabled} onChange={(event) => setName(event.target.value)} />
      </label>
      <label>
        {t('用途摘要')}
        <textarea value={description} maxLength={MEMORY_DESCRIPTION_LIMIT} disabled={disabled} onChange={(event) => setDescription(event.target.value)} />
        <small>{t('Agent 先看到这段摘要，再决定是否读取正文。')}</small>
      </label>
      <label>
        {t('分类路径')}
        <input
          value={category}
          maxLength={MEMORY_CATEGORY_LIMIT}
          required
          disabled={disabled}
          aria-invalid={badPath || undefined}
          onChange={(event) => setCategory(event.target.value)}
        />
        <small>{t('例如：人物/张三/基本信息 或 人物/张三/工作')}</small>
      </label>
      {badPath ? <p role="alert">{t('分类路径需使用“/”分层，不能包含特殊字符或保留设备名。')}</p> : null}
      <label>
        {t('保存方式')}
        <select value={chosen ? chosen.id : ''} disabled={disabled} onChange={(event) => setTarget(event.target.value)}>
          <option value="">{t('新增项目记忆')}</option>
          {open.map((memory) => (
            <option key={memory.id} value={memory.id}>
              {memory.name}
            </option>
          ))}
        </select>
      </label>
      <div className="context-actions">
        <button className="button compact" type="submit" disabled={!ready || disabled}>
          {t('保存')}
        </button>
        <button className="button compact" type="button" onClick={cancel}>
          {t('取消')}
        </button>
      </div>
    </form>
  );
}
