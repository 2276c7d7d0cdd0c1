// The composer bound to the drafts store: it subscribes to the shown draft itself, so typing
// re-renders this component and not the workspace around it. The shown draft is completed from the
// conversation's execution, so a follow-up keeps its model and reasoning level, and the completed
// draft is written back when it differs.
import { type ComponentProps, useEffect, useMemo } from 'react';

import { completeDraftFromConversation } from '../drafts/draft-completion';
import { type DraftStoreHandle, useStoredDraft } from '../drafts/use-draft-store';
import { Composer } from './Composer';
import { memoLocalised } from '../../shell/localised-memo';

export interface StoredDraftComposerProps extends Omit<ComponentProps<typeof Composer>, 'draft'> {
  drafts: Pick<DraftStoreHandle, 'subscribe' | 'readDraft' | 'storeDraft'>;
  draftKey: string;
  /** The execution policy's reasoning level, which a workflow without its own level runs with. */
  policyLevel: string | null;
}

export const StoredDraftComposer = memoLocalised(function StoredDraftComposer({ drafts, draftKey, policyLevel, ...props }: StoredDraftComposerProps) {
  const stored = useStoredDraft(drafts, draftKey);
  const draft = useMemo(() => completeDraftFromConversation(stored, props.subject, policyLevel), [stored, props.subject, policyLevel]);
  const { storeDraft } = drafts;
  useEffect(() => {
    if (draft !== stored) storeDraft(draftKey, draft);
  }, [draft, stored, draftKey, storeDraft]);
  return <Composer {...props} draft={draft} />;
});
