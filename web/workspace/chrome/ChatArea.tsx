// The conversation view of the centre column: the transcript above the composer.
import { type ComponentProps, useMemo, useRef } from 'react';

import { Composer } from '../composer/Composer';
import { FindBar, type FindBarProps } from '../find/FindBar';
import { ReuseDraftContext } from '../transcript/reuse-draft';
import { TranscriptPane, type TranscriptPaneProps } from '../transcript/TranscriptPane';

export interface ChatAreaProps {
  find: FindBarProps | null;
  transcript: TranscriptPaneProps;
  composer: ComponentProps<typeof Composer>;
}

export function ChatArea({ find, transcript, composer }: ChatAreaProps) {
  const shown = useRef({ draft: composer.draft, existingConversation: composer.selected });
  shown.current = { draft: composer.draft, existingConversation: composer.selected };
  const reuse = useMemo(() => ({ read: () => shown.current }), []);
  return (
    <ReuseDraftContext.Provider value={reuse}>
      {find ? <FindBar {...find} /> : null}
      <TranscriptPane {...transcript} />
      <Composer {...composer} />
    </ReuseDraftContext.Provider>
  );
}
