// The conversation view of the centre column: the transcript above the composer.
import type { ComponentProps } from 'react';

import { Composer } from '../composer/Composer';
import { TranscriptPane, type TranscriptPaneProps } from '../transcript/TranscriptPane';

export interface ChatAreaProps {
  transcript: TranscriptPaneProps;
  composer: ComponentProps<typeof Composer>;
}

export function ChatArea({ transcript, composer }: ChatAreaProps) {
  return (
    <>
      <TranscriptPane {...transcript} />
      <Composer {...composer} />
    </>
  );
}
