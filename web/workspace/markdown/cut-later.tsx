// Cutting a long reply into its blocks reads all of its text: for a reply of a few hundred
// thousand characters that takes longer than a frame. A reply that long is first drawn as the room
// it will hold (the room its groups hold out of view, in one element, pending) and cut in a render
// of its own after it, so the view that opens it is drawn first; a text cut before (its reply drawn
// again) is drawn whole at once.
import { startTransition, useEffect, useMemo, useState } from 'react';

import { estimatedTextLines } from './text-steps';
import { splitKept } from './use-markdown-document';

/** Whether `text` waits to be cut until after this render: longer than `longer` characters, and not cut before. */
export function useCutLater(text: string, longer: number): boolean {
  const [later, setLater] = useState(() => text.length > longer && !splitKept(text));
  useEffect(() => {
    if (later) startTransition(() => setLater(false));
  }, [later]);
  return later;
}

/** The room a text not yet cut will hold, pending. */
export function TextRoom({ text }: { text: string }) {
  const lines = useMemo(() => estimatedTextLines(text), [text]);
  return (
    <div className="message-markdown markdown-long">
      <div className="markdown-group" data-markdown-pending="" aria-busy="true" style={{ height: `${lines * 1.6}em` }} />
    </div>
  );
}
