// Cutting a long reply into its blocks reads all of its text: for a reply of a few hundred
// thousand characters that takes longer than a frame. A reply that long is first drawn as the room
// it will hold (the room its groups hold out of view, in one element, pending) and cut in a render
// of its own after it, so the view that opens it is drawn first; a text cut before (its reply drawn
// again) is drawn whole at once.
import { startTransition, useEffect, useMemo, useState } from 'react';

import { estimatedTextLines } from './text-steps';
import { splitKept } from './use-markdown-document';

/** How long the cut waits for the frame that shows the room, should no frame come (a hidden page). */
const FRAME_WAIT_MS = 100;

/**
 * Whether `text` waits to be cut: longer than `longer` characters, and not cut before. It is cut in
 * a transition after the frame that shows its room: a view transition draws the room in its
 * callback and runs this effect there, and a render started then would hold that frame back.
 */
export function useCutLater(text: string, longer: number): boolean {
  const [later, setLater] = useState(() => text.length > longer && !splitKept(text));
  useEffect(() => {
    if (!later) return undefined;
    const cut = () => startTransition(() => setLater(false));
    let afterFrame: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      clearTimeout(bound);
      afterFrame = setTimeout(cut, 0);
    });
    const bound = setTimeout(() => {
      cancelAnimationFrame(frame);
      cut();
    }, FRAME_WAIT_MS);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(bound);
      clearTimeout(afterFrame);
    };
  }, [later]);
  return later;
}

/** The room of groups not drawn yet, `lines` lines high, pending. */
export function WaitingGroups({ lines }: { lines: number }) {
  return <div className="markdown-group" data-markdown-pending="" aria-busy="true" style={{ height: `${lines * 1.6}em` }} />;
}

/** The room a text not yet cut will hold, pending. */
export function TextRoom({ text }: { text: string }) {
  const lines = useMemo(() => estimatedTextLines(text), [text]);
  return (
    <div className="message-markdown markdown-long">
      <WaitingGroups lines={lines} />
    </div>
  );
}
