// The conversation view of the centre column: the transcript above the composer.
import { type ComponentProps, useMemo, useRef } from 'react';

import { Composer } from '../composer/Composer';
import { ReuseDraftContext } from '../transcript/reuse-draft';
import { TranscriptPane, type TranscriptPaneProps } from '../transcript/TranscriptPane';

export interface ChatAreaProps {
  transcript: TranscriptPaneProps;
  composer: ComponentProps<typeof Composer>;
}

export function ChatArea({ transcript, composer }: ChatAreaProps) {
  const shown = useRef({ draft: composer.draft, existingConversation: composer.selected });
  shown.current = { draft: composer.draft, existingConversation: composer.selected };
  const reuse = useMemo(() => ({ read: () => shown.current }), []);
  return (
    <ReuseDraftContext.Provider value={reuse}>
      <TranscriptPane {...transcript} />
      <Composer {...composer} />
    </ReuseDraftContext.Provider>
  );
}
