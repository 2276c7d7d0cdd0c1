// Keeps what a conversation taught as a private project Wiki memory or a private Skill template
// draft: prefilled from the conversation, reviewed and edited by the owner, then saved.
import { BookMarked, CodeXml, Lock, ShieldCheck } from 'lucide-react';
import { useEffect, useId, useMemo, useState, type FormEvent } from 'react';

import {
  projectSummaries,
  type KnowledgeCaptureSource,
  type KnowledgeKind,
  type ProjectSummary,
} from '../../../records/knowledge';
import { t } from '../../../shell/messages';
import { Button, CopyButton, Field, Modal } from '../../../shell/widgets';
import type { KnowledgeCaptureDialogProps } from '../../../workspace/mounts/mount-props';
import { CATEGORY_PATH_MAX, defaultKnowledgeCategory, isKnowledgeCategoryPath, knowledgeLimits } from '../category-paths';
import { knowledgeFailureText, loadKnowledgeCatalog, saveMemory, saveSkillDraft } from '../knowledge-requests';
import '../knowledge.css';
import { captureDraft, type CaptureDraft } from './capture-draft';
import { ScopeSelect } from '../dialogs/ScopeSelect';
import { skillPreview } from './skill-markdown';

export type { KnowledgeCaptureDialogProps };

/** The source with its project kept only when this workspace knows it. */
export function captureSourceFor(source: KnowledgeCaptureSource, projects: readonly ProjectSummary[]): KnowledgeCaptureSource {
  const project = projects.find((candidate) => candidate.id === source.projectID);
  return { ...source, projectID: project?.id ?? null, projectName: source.projectName || project?.name || undefined };
}

export function switchCaptureKind(
  draft: CaptureDraft,
  edited: boolean,
  kind: KnowledgeKind,
  source: KnowledgeCaptureSource,
): CaptureDraft {
  const fresh = captureDraft(kind, source);
  if (!edited) return fresh;
  return {
    ...draft,
    kind,
    category: defaultKnowledgeCategory(kind, source.projectName, source.noteKind),
    description: draft.description || fresh.description,
  };
}

export function captureReady(draft: CaptureDraft): boolean {
  return (
    draft.name.trim() !== '' &&
    draft.body.trim() !== '' &&
    isKnowledgeCategoryPath(draft.category.trim()) &&
    (draft.kind !== 'skill' || draft.description.trim() !== '')
  );
}

export function KnowledgeCaptureDialog({ source, initialKind, projects: snapshotProjects, onSaved, close }: KnowledgeCaptureDialogProps) {
  const projects = useMemo(() => projectSummaries(snapshotProjects), [snapshotProjects]);
  const [kept] = useState(() => captureSourceFor(source, projects));
  const [draft, setDraft] = useState(() => captureDraft(initialKind, kept));
  const [edited, setEdited] = useState(false);
  const [suggestions, setSuggestions] = useState<string[]>([]);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const listID = useId();
  const skill = draft.kind === 'skill';

  useEffect(() => {
    const controller = new AbortController();
    loadKnowledgeCatalog({ signal: controller.signal }).then(
      (catalog) => {
        const categories = new Set(catalog.entries.map((entry) => entry.category).filter((category) => category !== ''));
        setSuggestions([...categories].sort());
      },
      () => undefined,
    );
    return () => controller.abort();
  }, []);

  const edit = (change: Partial<CaptureDraft>) => {
    setDraft((current) => ({ ...current, ...change }));
    setEdited(true);
  };
  const switchKind = (kind: KnowledgeKind) => {
    if (saving || kind === draft.kind) return;
    setError('');
    setDraft(switchCaptureKind(draft, edited, kind, kept));
  };

  const trimmedCategory = draft.category.trim();
  const categoryInvalid = trimmedCategory !== '' && !isKnowledgeCategoryPath(trimmedCategory);
  const ready = !saving && captureReady(draft);

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (!ready) return;
    setSaving(true);
    setError('');
    const request = {
      name: draft.name.trim(),
      description: draft.description.trim(),
      category: trimmedCategory,
      body: draft.body.trim(),
      projectID: draft.projectID,
    };
    try {
      const entry = skill ? await saveSkillDraft(request) : await saveMemory(request);
      onSaved(entry);
      close();
    } catch (failure) {
      setError(knowledgeFailureText(failure));
    } finally {
      setSaving(false);
    }
  };

  const preview = skill ? skillPreview(draft) : '';
  return (
    <Modal
      title={skill ? t('沉淀为 Skill 模板草稿') : t('存为项目 Wiki')}
      subtitle={draft.sourceLabel}
      className="knowledge-editor knowledge-capture-modal"
      close={() => !saving && close()}
    >
      <div className="knowledge-capture-modes" role="tablist" aria-label={t('沉淀类型')}>
        <button type="button" role="tab" aria-selected={!skill} disabled={saving} onClick={() => switchKind('memory')}>
          <BookMarked size={15} aria-hidden="true" />
          {t('存为项目 Wiki')}
        </button>
        <button type="button" role="tab" aria-selected={skill} disabled={saving} onClick={() => switchKind('skill')}>
          <CodeXml size={15} aria-hidden="true" />
          {t('沉淀为 Skill 模板草稿')}
        </button>
      </div>
      <p className="knowledge-boundary-banner">
        {skill ? <ShieldCheck size={16} aria-hidden="true" /> : <Lock size={16} aria-hidden="true" />}
        <span>
          {skill
            ? t('请先人工审校内容。保存后仅生成本机私有 SKILL.md 模板草稿，默认不分享给 Brain，且登记、分享与读取均不执行脚本。')
            : t('请先人工审校内容。保存后仅存为本机私有 Wiki 并保留来源追溯，默认不分享给 Brain，不会覆盖当前任务约束。')}
        </span>
      </p>
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      <form className="knowledge-capture-form" onSubmit={(event) => void save(event)}>
        <Field label={skill ? t('Skill 名称') : t('名称')}>
          <input
            required
            autoFocus data-autofocus
            maxLength={120}
            disabled={saving}
            value={draft.name}
            onChange={(event) => edit({ name: event.target.value })}
          />
        </Field>
        <Field
          label={t('用途摘要')}
          hint={
            skill
              ? t('必填。写入 SKILL.md 文件头，供 Agent 先通过摘要判断是否按需读取。')
              : t('Agent 先看到这段摘要，再决定是否读取正文。')
          }
        >
          <input
            required={skill}
            maxLength={600}
            disabled={saving}
            value={draft.description}
            onChange={(event) => edit({ description: event.target.value })}
          />
        </Field>
        <div className="knowledge-capture-row">
          <Field
            label={t('分类路径')}
            hint={skill ? t('例如：Skills 或 Skills/项目名。') : t('例如：项目/项目名/决定 或 人物/张三/工作')}
          >
            <input
              required
              list={listID}
              maxLength={CATEGORY_PATH_MAX}
              disabled={saving}
              value={draft.category}
              onChange={(event) => edit({ category: event.target.value })}
            />
          </Field>
          <datalist id={listID}>
            {suggestions.map((category) => (
              <option key={category} value={category} />
            ))}
          </datalist>
          <ScopeSelect
            projects={projects}
            value={draft.projectID}
            disabled={saving}
            onChange={(projectID) => edit({ projectID })}
          />
        </div>
        {categoryInvalid && (
          <p className="form-error" role="alert">
            {t('分类路径需使用“/”分层，不能包含特殊字符或保留设备名。')}
          </p>
        )}
        <Field
          label={skill ? t('Skill 模板正文（SKILL.md）') : t('记忆正文')}
          hint={skill ? undefined : t('已预填来源会话与摘录内容，请删去临时对话细节和敏感信息后再保存。')}
        >
          <textarea
            required
            rows={10}
            maxLength={knowledgeLimits.bodyChars}
            disabled={saving}
            value={draft.body}
            onChange={(event) => edit({ body: event.target.value })}
          />
        </Field>
        {skill && (
          <details className="knowledge-skill-preview knowledge-section">
            <summary>{t('预览生成的 SKILL.md')}</summary>
            <p className="muted">{t('仅写入 SKILL.md，不附带或运行任何脚本。')}</p>
            <CopyButton text={preview} label={t('复制 SKILL.md')} />
            <pre>
              <code>{preview}</code>
            </pre>
          </details>
        )}
        <div className="modal-actions">
          <Button onClick={close} disabled={saving}>
            {t('取消')}
          </Button>
          <Button type="submit" variant="primary" disabled={!ready}>
            {saving ? t('正在保存…') : skill ? t('保存为私有 Skill 草稿') : t('保存为私有 Wiki')}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
