// The state of the template library: each opening (and each change of the drafts scope) starts a
// generation that loads the list; the answers of an older generation are dropped. One operation
// runs at a time.
import { useCallback, useEffect, useRef, useState } from 'react';

import { apiRequest } from '../../shell/api';
import { apiPath } from '../../shell/api-path';
import { t } from '../../shell/messages';
import { completionCache } from '../mentions/completion-cache';
import type { PromptTemplateRecord } from '../mentions/slash-commands';
import { errorCode, templateErrorText, withSaved } from './template-rules';

export const TEMPLATE_REQUEST_TIMEOUT_MS = 15_000;

export interface TemplateEditorState {
  id: string;
  revision?: string;
  title: string;
  text: string;
  initialTitle: string;
  initialText: string;
}

export function useTemplateLibrary(scopeKey: string) {
  const [templates, setTemplates] = useState<PromptTemplateRecord[]>([]);
  const [loading, setLoading] = useState(true);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [editor, setEditor] = useState<TemplateEditorState | null>(null);
  const [deleting, setDeleting] = useState<PromptTemplateRecord | null>(null);
  const [conflict, setConflict] = useState<PromptTemplateRecord | null>(null);
  const [search, setSearch] = useState('');
  const generation = useRef(0);
  const running = useRef(false);

  const load = useCallback(async (owned: number) => {
    setLoading(true);
    try {
      const reply = await apiRequest<{ templates?: unknown }>('/prompt-templates', undefined, { timeoutMilliseconds: TEMPLATE_REQUEST_TIMEOUT_MS });
      if (generation.current !== owned) return;
      setTemplates(Array.isArray(reply?.templates) ? (reply.templates as PromptTemplateRecord[]) : []);
      setError('');
    } catch (failure) {
      if (generation.current === owned) setError(t(templateErrorText(failure)));
    } finally {
      if (generation.current === owned) setLoading(false);
    }
  }, []);

  useEffect(() => {
    generation.current += 1;
    const owned = generation.current;
    setTemplates([]);
    setSearch('');
    setEditor(null);
    setDeleting(null);
    setConflict(null);
    setError('');
    void load(owned);
    return () => {
      generation.current += 1;
    };
  }, [scopeKey, load]);

  /** Runs one operation; another one asked for meanwhile is ignored. */
  const operate = useCallback(async (action: () => Promise<void>, onError?: (failure: unknown) => Promise<void> | void) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    const owned = generation.current;
    try {
      await action();
    } catch (failure) {
      if (generation.current === owned) {
        setError(t(templateErrorText(failure)));
        await onError?.(failure);
      }
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);

  const save = (state: TemplateEditorState) =>
    operate(
      async () => {
        const title = state.title.trim();
        const saved = state.revision
          ? await apiRequest<PromptTemplateRecord>(apiPath`/prompt-templates/${state.id}`, { revision: state.revision, title, text: state.text }, { timeoutMilliseconds: TEMPLATE_REQUEST_TIMEOUT_MS })
          : await apiRequest<PromptTemplateRecord>('/prompt-templates', { id: state.id, title, text: state.text }, { timeoutMilliseconds: TEMPLATE_REQUEST_TIMEOUT_MS });
        completionCache.dropTemplates(scopeKey);
        setTemplates((list) => withSaved(list, saved));
        setConflict(null);
        setError('');
        setEditor(null);
      },
      async (failure) => {
        if (errorCode(failure) !== 'prompt_template_conflict' || !state.revision) return;
        try {
          setConflict(await apiRequest<PromptTemplateRecord>(apiPath`/prompt-templates/${state.id}`, undefined, { timeoutMilliseconds: TEMPLATE_REQUEST_TIMEOUT_MS }));
        } catch {
          // Without the latest copy the conflict text alone tells what happened.
        }
      },
    );

  const remove = (template: PromptTemplateRecord) =>
    operate(async () => {
      await apiRequest(apiPath`/prompt-templates/${template.id}/delete`, { revision: template.revision }, { timeoutMilliseconds: TEMPLATE_REQUEST_TIMEOUT_MS });
      completionCache.dropTemplates(scopeKey);
      setTemplates((list) => list.filter((entry) => entry.id !== template.id));
      setDeleting(null);
      setError('');
    });

  const refresh = () => operate(() => load(generation.current));

  return { templates, loading, busy, error, setError, editor, setEditor, deleting, setDeleting, conflict, setConflict, search, setSearch, save, remove, refresh };
}
