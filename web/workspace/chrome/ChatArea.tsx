// The conversation view of the centre column: the transcript above the composer.
import { StoredDraftComposer, type StoredDraftComposerProps } from '../composer/StoredDraftComposer';
import { TranscriptPane, type TranscriptPaneProps } from '../transcript/TranscriptPane';

export interface ChatAreaProps {
  transcript: TranscriptPaneProps;
  composer: StoredDraftComposerProps;
}

export function ChatArea({ transcript, composer }: ChatAreaProps) {
  return (
    <>
      <TranscriptPane {...transcript} />
      <StoredDraftComposer {...composer} />
    </>
  );
}
