// The conversation view of the centre column: the transcript above the composer.
import { useMemo, useRef } from 'react';

import { lazyView } from '../../shell/lazy-view';
import { StoredDraftComposer, type StoredDraftComposerProps } from '../composer/StoredDraftComposer';
import type { FindBarProps } from '../find/FindBar';
import { ReuseDraftContext } from '../messages/reuse-draft';
import { TranscriptPane, type TranscriptPaneProps } from '../transcript/TranscriptPane';

// Opened by its shortcut, never on the first screen.
const FindBar = lazyView(() => import('../find/FindBar').then((module) => module.FindBar), 'none');

export interface ChatAreaProps {
  find: FindBarProps | null;
  transcript: TranscriptPaneProps;
  composer: StoredDraftComposerProps;
}

export function ChatArea({ find, transcript, composer }: ChatAreaProps) {
  // The reuse actions read the shown draft when they run, from the store the composer subscribes to.
  const shown = useRef(composer);
  shown.current = composer;
  const reuse = useMemo(
    () => ({
      read: () => ({ draft: shown.current.drafts.readDraft(shown.current.draftKey), existingConversation: shown.current.selected }),
    }),
    [],
  );
  return (
    <ReuseDraftContext.Provider value={reuse}>
      {find ? <FindBar {...find} /> : null}
      <TranscriptPane {...transcript} />
      <StoredDraftComposer {...composer} />
    </ReuseDraftContext.Provider>
  );
}
