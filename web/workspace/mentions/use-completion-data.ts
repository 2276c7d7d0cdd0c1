// The lists behind the completion menus: the workspace files for the query (110 ms after it
// changes, the older request cancelled), the knowledge catalogue and the prompt templates (once
// per drafts scope).
import { useEffect, useState } from 'react';

import type { KnowledgeEntry } from '../../records/knowledge';
import { apiRequest } from '../../shell/api';
import { apiPath } from '../../shell/api-path';
import { completionCache } from './completion-cache';
import { type ProjectFileEntry, fileRequest } from './completion-lists';
import type { PromptTemplateRecord } from './slash-commands';
import { useClock } from '../../shell/clock';

export const FILE_QUERY_DELAY_MS = 110;
export const COMPLETION_TIMEOUT_MS = 10_000;

export interface FileListState {
  entries: readonly ProjectFileEntry[];
  loading: boolean;
  failed: boolean;
}

const IDLE_FILES: FileListState = { entries: [], loading: false, failed: false };

export function filesQueryPath(projectID: string, query: string): string {
  const { path, search } = fileRequest(query);
  const parameters = new URLSearchParams({ path, search });
  return `${apiPath`/projects/${projectID}/files`}?${parameters.toString()}`;
}

export function useProjectFiles(projectID: string | null, query: string | null): FileListState {
  const clock = useClock();
  const [state, setState] = useState<FileListState>(IDLE_FILES);
  useEffect(() => {
    if (!projectID || query === null) {
      setState(IDLE_FILES);
      return undefined;
    }
    const controller = new AbortController();
    setState((current) => ({ ...current, loading: true, failed: false }));
    const run = () => {
      apiRequest<{ entries?: unknown }>(filesQueryPath(projectID, query), undefined, { timeoutMilliseconds: COMPLETION_TIMEOUT_MS, signal: controller.signal })
        .then((reply) => {
          if (controller.signal.aborted) return;
          const entries = Array.isArray(reply?.entries) ? (reply.entries as ProjectFileEntry[]) : [];
          setState({ entries, loading: false, failed: false });
        })
        .catch(() => {
          if (!controller.signal.aborted) setState({ entries: [], loading: false, failed: true });
        });
    };
    const timer = query.trim() === '' ? null : clock.setTimeout(run, FILE_QUERY_DELAY_MS);
    if (timer === null) run();
    return () => {
      if (timer !== null) clock.clearTimeout(timer);
      controller.abort();
    };
  }, [projectID, query]);
  return state;
}

export interface CatalogueState<T> {
  entries: readonly T[];
  loading: boolean;
  failed: boolean;
}

export function useKnowledgeCatalogue(scopeKey: string, wanted: boolean): CatalogueState<KnowledgeEntry> {
  const cached = completionCache.knowledge(scopeKey);
  const [state, setState] = useState<CatalogueState<KnowledgeEntry>>({ entries: cached ?? [], loading: false, failed: false });
  useEffect(() => {
    if (!wanted) return undefined;
    const copy = completionCache.knowledge(scopeKey);
    if (copy) {
      setState({ entries: copy, loading: false, failed: false });
      return undefined;
    }
    const controller = new AbortController();
    setState({ entries: [], loading: true, failed: false });
    apiRequest<{ entries?: unknown }>('/knowledge', undefined, { timeoutMilliseconds: COMPLETION_TIMEOUT_MS, signal: controller.signal })
      .then((reply) => {
        const entries = Array.isArray(reply?.entries) ? (reply.entries as KnowledgeEntry[]) : [];
        completionCache.setKnowledge(scopeKey, entries);
        if (!controller.signal.aborted) setState({ entries, loading: false, failed: false });
      })
      .catch(() => {
        if (!controller.signal.aborted) setState({ entries: [], loading: false, failed: true });
      });
    return () => controller.abort();
  }, [scopeKey, wanted]);
  return state;
}

export function usePromptTemplates(scopeKey: string, wanted: boolean): readonly PromptTemplateRecord[] {
  const [templates, setTemplates] = useState<readonly PromptTemplateRecord[]>([]);
  useEffect(() => {
    if (!wanted) return undefined;
    const copy = completionCache.templates(scopeKey);
    if (copy) {
      setTemplates(copy === 'failed' ? [] : copy);
      return undefined;
    }
    let live = true;
    apiRequest<{ templates?: unknown }>('/prompt-templates', undefined, { timeoutMilliseconds: COMPLETION_TIMEOUT_MS })
      .then((reply) => {
        const list = Array.isArray(reply?.templates) ? (reply.templates as PromptTemplateRecord[]) : [];
        completionCache.setTemplates(scopeKey, list);
        if (live) setTemplates(list);
      })
      .catch(() => completionCache.setTemplates(scopeKey, 'failed'));
    return () => {
      live = false;
    };
  }, [scopeKey, wanted]);
  return templates;
}
